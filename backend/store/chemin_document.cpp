/*
 * Turns full resource names into document paths and back, and cuts paths into their parts. A name
 * from outside goes through cheminDepuisNom, which removes the project's prefix, then
 * cheminDocumentValide, which checks the number of segments and has validerSegments check each
 * one. parentDe, collectionDe and idDe check nothing and expect a path already validated.
 */
#include "backend/store/chemin_document.h"

#include "backend/store/erreur_backend.h"

QString racineDocuments(const QString& projet)
{
    return QStringLiteral("projects/") + projet + QStringLiteral("/databases/(default)/documents");
}

QString nomDocument(const QString& projet, const QString& chemin)
{
    return racineDocuments(projet) + QLatin1Char('/') + chemin;
}

void validerSegments(const QStringList& segments, const QString& pourMessage)
{
    for (const QString& s : segments) {
        if (s.isEmpty())
            refuserArgument(QStringLiteral("Chemin invalide « %1 » : segment vide.").arg(pourMessage));
        if (s == QLatin1String(".") || s == QLatin1String(".."))
            refuserArgument(QStringLiteral("Chemin invalide « %1 » : le segment « %2 » est interdit.")
                                .arg(pourMessage, s));
        // A "/" inside one segment would add a segment once joined, and a document's path could
        // become a collection's.
        if (s.contains(QLatin1Char('/')))
            refuserArgument(
                QStringLiteral("Identifiant invalide « %1 » : il ne peut pas contenir « / ».").arg(s));
        if (s.size() > 4 && s.startsWith(QLatin1String("__")) && s.endsWith(QLatin1String("__")))
            refuserArgument(QStringLiteral("Identifiant réservé « %1 ».").arg(s));
        if (s.toUtf8().size() > 1500)
            refuserArgument(
                QStringLiteral("Identifiant trop long dans « %1 » (1500 octets au plus).").arg(pourMessage));
    }
}

QString cheminDocumentValide(const QStringList& segments)
{
    const QString texte = segments.join(QLatin1Char('/'));
    if (segments.isEmpty() || segments.size() % 2 != 0)
        refuserArgument(QStringLiteral("« %1 » n'est pas le chemin d'un document.").arg(texte));
    validerSegments(segments, texte);
    return texte;
}

QString cheminDepuisNom(const QString& projet, const QString& nom)
{
    // With its final "/", the prefix cannot match a longer word such as "documentsx". The split
    // below keeps empty parts, so "a/" gives two segments and is refused for the empty one.
    const QString prefixe = racineDocuments(projet) + QLatin1Char('/');
    if (!nom.startsWith(prefixe))
        refuserArgument(QStringLiteral("Nom de document invalide « %1 » : il doit commencer par « %2 ».")
                            .arg(nom, prefixe));
    return cheminDocumentValide(nom.mid(prefixe.size()).split(QLatin1Char('/')));
}

QString parentDe(const QString& cheminDocument)
{
    // For "boutiques/s1/ventes/v1", fin is 19 and debut 12, which leaves "boutiques/s1". For
    // "boutiques/s1", debut is -1 and the result is empty but not null.
    const qsizetype fin = cheminDocument.lastIndexOf(QLatin1Char('/'));
    const qsizetype debut = fin > 0 ? cheminDocument.lastIndexOf(QLatin1Char('/'), fin - 1) : -1;
    return debut > 0 ? cheminDocument.left(debut) : QString(QLatin1String(""));
}

QString collectionDe(const QString& cheminDocument)
{
    const qsizetype fin = cheminDocument.lastIndexOf(QLatin1Char('/'));
    const qsizetype debut = fin > 0 ? cheminDocument.lastIndexOf(QLatin1Char('/'), fin - 1) : -1;
    // With fin 19 and debut 12, takes 6 characters from 13, "ventes"; at the top, debut -1 makes
    // it start at 0.
    return cheminDocument.mid(debut + 1, fin - debut - 1);
}

QString idDe(const QString& cheminDocument)
{
    return cheminDocument.mid(cheminDocument.lastIndexOf(QLatin1Char('/')) + 1);
}
