/*
 * Finds the boundary in the content type, then cuts the body at each delimiter, copying out the
 * parts.
 */
#include "backend/http/multipart.h"

#include "backend/store/erreur_backend.h"

QByteArray frontiereMultipart(const QByteArray& typeContenu)
{
    for (QByteArray parametre : typeContenu.split(';')) {
        parametre = parametre.trimmed();
        if (parametre.toLower().startsWith("boundary=")) {
            // Only the name is matched without case; the value keeps its own. boundary="aBc" gives
            // aBc, the quotes removed.
            QByteArray valeur = parametre.mid(9).trimmed();
            if (valeur.size() >= 2 && valeur.startsWith('"') && valeur.endsWith('"'))
                valeur = valeur.mid(1, valeur.size() - 2);
            return valeur;
        }
    }
    return {};
}

QList<PartieMultipart> decouperMultipart(const QByteArray& corps, const QByteArray& frontiere)
{
    const QByteArray delimiteur = "--" + frontiere;
    QList<PartieMultipart> parties;
    qsizetype position = corps.indexOf(delimiteur);
    // An empty boundary would leave "--" as delimiter, which could match anywhere. Text before the
    // first delimiter is skipped.
    if (frontiere.isEmpty() || position < 0)
        refuserArgument(QStringLiteral("Corps multipart sans délimiteur."));
    while (true) {
        position += delimiteur.size();
        // Two dashes right after the delimiter close the body; if the first one is closed so, the
        // list is empty.
        if (corps.mid(position, 2) == "--")
            return parties;
        if (corps.mid(position, 2) == "\r\n")
            position += 2;
        const qsizetype suivant = corps.indexOf(QByteArray("\r\n" + delimiteur), position);
        if (suivant < 0)
            refuserArgument(QStringLiteral("Corps multipart non terminé."));
        const QByteArray partie = corps.mid(position, suivant - position);
        const qsizetype finEntetes = partie.indexOf("\r\n\r\n");
        if (finEntetes < 0)
            refuserArgument(QStringLiteral("Partie multipart sans en-têtes."));
        PartieMultipart p;
        // Splitting at '\n' leaves a '\r' at the line's end, which trimmed() removes.
        for (const QByteArray& ligne : partie.left(finEntetes).split('\n')) {
            const qsizetype deuxPoints = ligne.indexOf(':');
            if (deuxPoints > 0 && ligne.left(deuxPoints).trimmed().toLower() == "content-type")
                p.typeContenu = ligne.mid(deuxPoints + 1).trimmed();
        }
        p.contenu = partie.mid(finEntetes + 4);
        parties.append(p);
        // Skips the CRLF, which belongs to the delimiter and not to the content, and lands on the
        // dashes that the next turn steps over.
        position = suivant + 2;
    }
}
