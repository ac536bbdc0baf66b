#pragma once
#include "rest/Value.h"

namespace cpprestlib {

// JSON null: everything the base answers.
class NullValue : public Value {
public:
    static cpplib::TCRefPtr<Value> create();
    // Containers never hold an empty reference, so readers and the writer need no checks:
    // an empty one is stored as null.
    static cpplib::TCRefPtr<Value> orNull(const cpplib::TCRefPtr<Value>& value);
};

} // namespace cpprestlib
