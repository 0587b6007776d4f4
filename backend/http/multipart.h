#pragma once

#include <QByteArray>
#include <QList>

// One part of a multipart/related body.
struct PartieMultipart {
    QByteArray typeContenu;
    QByteArray contenu;
};

// The boundary parameter of a multipart Content-Type, empty when absent.
QByteArray frontiereMultipart(const QByteArray& typeContenu);
// The parts between "--frontiere" delimiters; throws ErreurBackend INVALID_ARGUMENT when the body is
// not closed by "--frontiere--" or a part has no header end.
QList<PartieMultipart> decouperMultipart(const QByteArray& corps, const QByteArray& frontiere);
