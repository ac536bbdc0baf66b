#pragma once

#include "rest/Value.h"

#include <QVariant>

// Between the crash reporter's QVariant payloads and the project's JSON values.

// JSON null as a QVariant.
QVariant njJSONNull();
bool njIsJSONNull(const QVariant& value);
// A finite number or a boolean.
bool njIsJSONNumber(const QVariant& value);
// A string, finite number, boolean, null, or a list or dictionary of such values.
bool njIsJSONValue(const QVariant& value);
// The value as text, for values that are not JSON.
QString njDescription(const QVariant& value);

// Values that are not JSON become null.
cpplib::TCRefPtr<cpprestlib::Value> njValueFromVariant(const QVariant& value);
QVariant njVariantFromValue(const cpprestlib::Value& value);
