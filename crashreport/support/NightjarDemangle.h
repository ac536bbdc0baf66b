#pragma once

#include <QString>

// A C++ type's readable name from its mangled one ("St13runtime_error" gives "std::runtime_error");
// a name that is not a mangled type comes back unchanged. Handled errors, the reporter's own
// errors and the C++ exceptions of crash reports (which keep the mangled name, as the crash-time
// writer may not allocate) all pass through here, so one type has one name everywhere.
QString nightjarDemangledTypeName(const QString& name);

// A function's readable name from its symbol ("_ZN6wallet4saveEv" gives "wallet::save()"); a name
// that is not a mangled C++ name (a C function's) comes back unchanged.
QString nightjarDemangledSymbolName(const QString& symbol);
