/*
 * Turns mangled C++ type and symbol names into readable text through the C++ ABI's demangler,
 * keeping the input when that fails.
 */
#include "crashreport/support/NightjarDemangle.h"

#include <cstdlib>
#include <cxxabi.h>

QString nightjarDemangledTypeName(const QString& name)
{
    const QByteArray mangled = name.toUtf8();
    int status = 0;
    char* readable = abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status);
    const QString text = status == 0 && readable ? QString::fromUtf8(readable) : name;
    // The demangler allocates its result with malloc, so it is freed here, after the copy; freeing
    // null is harmless.
    std::free(readable);
    return text;
}

QString nightjarDemangledSymbolName(const QString& symbol)
{
    // Only mangled names: a C function named "i" is no int.
    return symbol.startsWith(QLatin1String("_Z")) ? nightjarDemangledTypeName(symbol) : symbol;
}
