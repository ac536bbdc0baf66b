#pragma once
#include "base/CRefCount.h"
#include "base/TCRefPtr.h"

namespace cpprestlib {

// A callback carried to the code that started an asynchronous operation. Args is a TCRefPtr
// to completion arguments; every block is invoked at most once by whoever holds it.
template <class Args>
class CompletionBlock : public cpplib::CRefCount {
public:
    virtual void invoke(Args args) = 0;
};

// A plain function and its context word; a null function does nothing.
template <class Args>
class FunctionBlock : public CompletionBlock<Args> {
public:
    using Function = void (*)(Args&, void* context);
    FunctionBlock(Function f, void* context) : m_f(f), m_context(context) {}

    void invoke(Args args) override
    {
        if (m_f)
            m_f(args, m_context);
    }

private:
    Function m_f;
    void* m_context;
};

// A member function of an object the block does not own; nothing happens when either is null.
template <class T, class Args>
class MethodBlock : public CompletionBlock<Args> {
public:
    using Method = void (T::*)(Args);
    MethodBlock(T* object, Method method) : m_object(object), m_method(method) {}

    void invoke(Args args) override
    {
        if (m_object && m_method)
            (m_object->*m_method)(args);
    }

private:
    T* m_object;
    Method m_method;
};

// As MethodBlock, but the block keeps its object alive until the block itself is destroyed.
template <class T, class Args>
class RCMethodBlock : public CompletionBlock<Args> {
public:
    using Method = void (T::*)(Args);
    RCMethodBlock(cpplib::TCRefPtr<T> object, Method method) : m_object(std::move(object)), m_method(method) {}

    void invoke(Args args) override
    {
        if (m_object && m_method)
            (m_object.get()->*m_method)(args);
    }

private:
    cpplib::TCRefPtr<T> m_object;
    Method m_method;
};

} // namespace cpprestlib
