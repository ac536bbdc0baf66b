#pragma once
#include <QString>

// Card records end lines with CR LF; the model works with LF alone.
namespace RecordLineEnds {

// Each CR LF and each CR alone becomes one LF.
QString toModel(const QString& stored);
// Every CR is dropped and every LF written as CR LF.
QString toRecord(const QString& text);

} // namespace RecordLineEnds
