/*
 * Builds a link suggestion from a shop name and checks typed links. The suggestion folds accents
 * before it filters characters, so that "é" ends up as a letter and not as a dash. A typed link is
 * normalised before lienCatalogueValide sees it, so surrounding spaces and capitals are no reason
 * for refusal.
 */
#include "app/domain/catalogue/lien_catalogue_public.h"

#include "app/domain/entities/app_type_compte.h"
#include "platform/reference/lien_catalogue.h"

namespace
{

// The table holds lower-case letters only, so the caller lower-cases first. A character outside it
// comes back unchanged.
QString replier(QChar c)
{
    static const struct {
        const char16_t* lettres;
        const char* base;
    } table[] = {{u"àâäáã", "a"}, {u"ç", "c"}, {u"éèêë", "e"}, {u"îïí", "i"}, {u"ôöóõ", "o"},
                 {u"ùûüú", "u"},  {u"ÿ", "y"}, {u"ñ", "n"},    {u"œ", "oe"},  {u"æ", "ae"}};
    for (const auto& entree : table)
        if (QStringView(entree.lettres).contains(c))
            return QString::fromLatin1(entree.base);
    return QString(c);
}

} // namespace

QString suggestionDepuisNom(const QString& nom)
{
    QString replie;
    for (const QChar c : nom.toLower())
        replie += replier(c);
    QString lien;
    // True while the last character added is a dash, which makes " & " a single one: "L'Épi & Co"
    // gives "l-epi-co".
    bool tiret = false;
    for (const QChar c : replie) {
        const bool garde = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                           (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        if (garde) {
            lien += c;
            tiret = false;
        } else if (!tiret) {
            lien += QLatin1Char('-');
            tiret = true;
        }
    }
    const auto sansTiretsAuxBouts = [](QString t) {
        while (t.startsWith(QLatin1Char('-')))
            t.remove(0, 1);
        while (t.endsWith(QLatin1Char('-')))
            t.chop(1);
        return t;
    };
    lien = sansTiretsAuxBouts(lien);
    // The cut can leave a dash at the end, hence the second trim.
    if (lien.size() > 40)
        lien = sansTiretsAuxBouts(lien.left(40));
    return lien.size() < 3 ? QString() : lien;
}

QString normaliserLien(const QString& saisie)
{
    return saisie.trimmed().toLower();
}

std::optional<QString> erreurFormatLien(const QString& saisie)
{
    if (lienCatalogueValide(normaliserLien(saisie)))
        return std::nullopt;
    return messageLienCatalogueInvalide();
}

bool peutVoirEntreeSurPlace(bool catalogueActif, std::optional<AppTypeCompte> typeCompte)
{
    // An absent account type compares unequal, so it gives no entry.
    return catalogueActif && typeCompte == AppTypeCompte::proprietaire;
}
