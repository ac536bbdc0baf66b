/*
 * Converts between QVariant trees and cpprestlib JSON values, and tests which QVariants count as
 * JSON. Small predicates on the QVariant type id choose the branch a value takes, and lists and
 * dictionaries are walked by recursion, so nesting depth costs stack. A round trip keeps integers
 * but not their exact type: a Short 5 goes out as a signed number and comes back as a qlonglong,
 * and a QVariantHash comes back as a QVariantMap.
 */
#include "crashreport/support/NightjarJSONValues.h"

#include "base/QtStrings.h"
#include "rest/ArrayValue.h"
#include "rest/BooleanValue.h"
#include "rest/NullValue.h"
#include "rest/NumberValue.h"
#include "rest/RealValue.h"
#include "rest/RecordValue.h"
#include "rest/StringValue.h"

#include <cmath>
#include <limits>

namespace {

// Bool and the char types are not in this list. Bool gets its own branch in the callers, while a
// char-typed variant ends up as no JSON number at all.
bool isInteger(int type)
{
    switch (type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort: return true;
    default: return false;
    }
}

bool isUnsignedType(int type)
{
    return type == QMetaType::UInt || type == QMetaType::ULongLong || type == QMetaType::ULong ||
           type == QMetaType::UShort;
}

bool isReal(int type) { return type == QMetaType::Double || type == QMetaType::Float; }

bool isList(int type) { return type == QMetaType::QVariantList || type == QMetaType::QStringList; }

bool isDictionary(int type) { return type == QMetaType::QVariantMap || type == QMetaType::QVariantHash; }

} // namespace

QVariant nightjarJSONNull() { return QVariant::fromValue(nullptr); }

// An invalid (default-made) QVariant has another type id than nullptr, so it is not JSON null and
// nightjarIsJSONValue rejects it.
bool nightjarIsJSONNull(const QVariant& value) { return value.typeId() == QMetaType::Nullptr; }

bool nightjarIsJSONNumber(const QVariant& value)
{
    const int type = value.typeId();
    // NaN and the infinities have no JSON form, so a real must also be finite to pass.
    return type == QMetaType::Bool || isInteger(type) || (isReal(type) && std::isfinite(value.toDouble()));
}

bool nightjarIsJSONValue(const QVariant& value)
{
    const int type = value.typeId();
    if (type == QMetaType::QString || nightjarIsJSONNull(value) || nightjarIsJSONNumber(value))
        return true;
    if (isList(type)) {
        // toList() turns a QStringList into a list of string variants, so both list types share
        // this loop. An empty list passes.
        for (const QVariant& element : value.toList()) {
            if (!nightjarIsJSONValue(element))
                return false;
        }
        return true;
    }
    if (isDictionary(type)) {
        // toMap() also accepts a QVariantHash, which gives both dictionary types one path with
        // sorted keys.
        const QVariantMap map = value.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            if (!nightjarIsJSONValue(it.value()))
                return false;
        }
        return true;
    }
    return false;
}

QString nightjarDescription(const QVariant& value)
{
    if (value.canConvert<QString>()) {
        const QString text = value.toString();
        // Empty text is returned just for a real string. An empty QByteArray, for example,
        // converts to "" but is described as "<QByteArray>", so that the reader still learns what
        // it was.
        if (!text.isEmpty() || value.typeId() == QMetaType::QString)
            return text;
    }
    // typeName() is null for an invalid variant, which is then described as "<invalid>".
    return QStringLiteral("<%1>").arg(QString::fromLatin1(value.typeName() ? value.typeName() : "invalid"));
}

cpplib::TCRefPtr<cpprestlib::Value> nightjarValueFromVariant(const QVariant& value)
{
    const int type = value.typeId();
    if (type == QMetaType::Bool)
        return cpprestlib::BooleanValue::create(value.toBool());
    if (type == QMetaType::QString)
        return cpprestlib::StringValue::create(wideCString(value.toString()));
    if (isInteger(type)) {
        if (isUnsignedType(type)) {
            const qulonglong unsignedValue = value.toULongLong();
            // Above the int64_t maximum, 9223372036854775807, the value must stay unsigned,
            // because toLongLong() could not hold it. A UInt 7 is below that and takes the signed
            // path like other integers.
            if (unsignedValue > qulonglong(std::numeric_limits<int64_t>::max())) {
                return cpprestlib::NumberValue::createUnsigned(unsignedValue);
            }
        }
        return cpprestlib::NumberValue::create(value.toLongLong());
    }
    if (isReal(type))
        return cpprestlib::RealValue::create(value.toDouble());
    if (isList(type)) {
        auto list = cpprestlib::ArrayValue::create(nullptr, 0);
        for (const QVariant& element : value.toList())
            list->append(nightjarValueFromVariant(element));
        return list;
    }
    if (isDictionary(type)) {
        auto record = cpprestlib::RecordValue::create(nullptr, nullptr, 0);
        const QVariantMap map = value.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            record->setMember(wideCString(it.key()).c_str(), nightjarValueFromVariant(it.value()));
        }
        return record;
    }
    // JSON null arrives here too, as no branch above matches the nullptr type.
    return cpprestlib::NullValue::create();
}

QVariant nightjarVariantFromValue(const cpprestlib::Value& value)
{
    switch (value.getType()) {
    case cpprestlib::ValueType::Null: return nightjarJSONNull();
    case cpprestlib::ValueType::Boolean: return value.getBoolean();
    case cpprestlib::ValueType::String: return wideToQString(value.getString().c_str());
    case cpprestlib::ValueType::Number: {
        const auto& number = static_cast<const cpprestlib::NumberValue&>(value);
        // Asked first, since a number stored as unsigned may be too large for the signed getter's
        // result. This mirrors the createUnsigned branch in nightjarValueFromVariant.
        if (number.isUnsigned())
            return qulonglong(number.getUnsigned());
        return qlonglong(value.getNumber());
    }
    case cpprestlib::ValueType::Real: return value.getReal();
    case cpprestlib::ValueType::Array: {
        QVariantList list;
        for (size_t i = 0; i < value.getCount(); ++i)
            list.append(nightjarVariantFromValue(*value.getAt(int(i))));
        return list;
    }
    case cpprestlib::ValueType::Record: {
        const auto& record = static_cast<const cpprestlib::RecordValue&>(value);
        QVariantMap map;
        for (size_t i = 0; i < record.memberCount(); ++i) {
            // Inserting replaces an existing entry, so if two members had the same name the later
            // one would win.
            map.insert(wideToQString(record.memberNameAt(i).c_str()),
                       nightjarVariantFromValue(*record.memberValueAt(i)));
        }
        return map;
    }
    }
    // Reached for a type without a case above. The result is an invalid QVariant, which differs
    // from nightjarJSONNull().
    return {};
}
