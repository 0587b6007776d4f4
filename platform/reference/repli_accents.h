#pragma once

#include <span>

#include <QString>
#include <QStringView>

// Letters folded to one base letter.
struct RepliLettres {
    QStringView lettres;
    QChar base;
};

// Lower-cases the text, then replaces each letter of the table by its base letter.
QString replierLettres(const QString& texte, std::span<const RepliLettres> table);

// replierLettres with the common fold table; "ý" and "ÿ" are folded only when asked. Shared by the two
// search normalisations.
QString replierAccents(const QString& texte, bool replierY);
