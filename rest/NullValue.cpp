/*
 * Creates null values, and puts a new one in place of an empty reference.
 */
#include "rest/NullValue.h"

namespace cpprestlib {

cpplib::TCRefPtr<Value> NullValue::create() { return cpplib::TCRefPtr<Value>(new NullValue); }

cpplib::TCRefPtr<Value> NullValue::orNull(const cpplib::TCRefPtr<Value>& value) { return value ? value : create(); }

} // namespace cpprestlib
