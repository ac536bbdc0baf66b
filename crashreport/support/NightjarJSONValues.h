#pragma once

#include "rest/Value.h"

#include <QVariant>

// Between the crash reporter's QVariant payloads and the project's JSON values.

// JSON null as a QVariant.
QVariant nightjarJSONNull();
bool nightjarIsJSONNull(const QVariant& value);
// A finite number or a boolean.
bool nightjarIsJSONNumber(const QVariant& value);
// A string, finite number, boolean, null, or a list or dictionary of such values.
bool nightjarIsJSONValue(const QVariant& value);
// The value as text, for values that are not JSON.
QString nightjarDescription(const QVariant& value);

// Values that are not JSON become null.
cpplib::TCRefPtr<cpprestlib::Value> nightjarValueFromVariant(const QVariant& value);
QVariant nightjarVariantFromValue(const cpprestlib::Value& value);
