#pragma once

#include <optional>

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include "platform/values/erreur.h"

class QWidget;

enum class SourceImage { Galerie, Camera };

// An image picked by the user, ready to upload: scaled down to at most 1600 pixels wide and re-encoded
// at quality 80 (a PNG stays a PNG).
struct ImageChoisie {
    QString nom;
    QByteArray octets;
    QString typeMime; // "image/png" or "image/jpeg"
};

// The picker could not give an image (no camera on a desktop, an unreadable file).
class ErreurSelecteurImage : public Erreur
{
public:
    using Erreur::Erreur;
};

// None when the user cancels; throws ErreurSelecteurImage when the source or the file fails.
QCoro::Task<std::optional<ImageChoisie>> choisirImageReduite(QWidget* parent, SourceImage source);
