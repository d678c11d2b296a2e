// File names between the program's host text and Qt: Qt decodes and encodes
// them the way the file system spells them.
#pragma once

#include <QFile>
#include <QString>
#include <string>

inline QString ToQt(const std::string& text) { return QString::fromStdString(text); }
inline std::string ToHost(const QString& path) { return QFile::encodeName(path).toStdString(); }
