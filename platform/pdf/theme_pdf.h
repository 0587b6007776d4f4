#pragma once

#include <QFont>
#include <QString>

#include "platform/values/erreur.h"

struct StyleTextePdf;

// A failure of the PDF document builder (a face that cannot be loaded, a document that cannot be
// written).
class ErreurPdf : public Erreur
{
public:
    using Erreur::Erreur;
};

// The faces of a document: one family with its regular and bold weights, registered once per file; the
// characters it has no glyph for are drawn from DejaVu Sans.
class ThemePdf final
{
public:
    // The TrueType files (a path or a Qt resource); throws ErreurPdf when a face cannot be loaded.
    static ThemePdf depuisFichiers(const QString& reguliere, const QString& grasse);

    // The face, size (points) and slant of a style.
    QFont police(const StyleTextePdf& style) const;
    const QString& famille() const { return m_famille; }

private:
    QString m_famille;
};
