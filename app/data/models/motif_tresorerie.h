#pragma once

#include <QString>

// The shown label of a treasury movement's motif: "tva_reversee" has its own, any other stays as stored.
QString libelleMotifTresorerie(const QString& motif);
