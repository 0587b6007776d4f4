/*
 * Reads platform messages, decides whom they are for and counts the new ones, and holds the label
 * tables for their types and modules. Most fields go through the strict readers, while the sector
 * and module lists go through resoudreListe, which also accepts an older single-value field. The
 * count builds on visiblePour, so a change to the audience rule alters the count as well. The
 * tables are built on first use and shared by reference.
 */
#include "app/core/models/app_information_plateforme.h"

#include "app/core/utils/forfaits/public_cible_utils.h"
#include "app/domain/entities/lecture_champs.h"
#include "platform/values/valeur.h"

AppInformationPlateforme AppInformationPlateforme::depuisFirestore(const QString& id, const Carte& donnees)
{
    const QString quoi = QStringLiteral("Information");
    AppInformationPlateforme i;
    i.id = id;
    i.titre = lireTexte(donnees, QStringLiteral("titre"), QString(), quoi);
    i.contenu = lireTexte(donnees, QStringLiteral("contenu"), QString(), quoi);
    i.type = lireTexte(donnees, QStringLiteral("type"), QStringLiteral("annonce"), quoi);
    i.lienExterne = lireTexteOptionnel(donnees, QStringLiteral("lien_externe"), quoi);
    i.publicCible = lireListeTextes(donnees, QStringLiteral("public_cible"), quoi);
    // The raw values are passed on without the strict readers, so a list field of another type
    // falls back to the older field instead of failing. The same holds for modules_concernes.
    i.secteursActiviteIds = resoudreListe(donnees.valeur(QStringLiteral("secteurs_activite_ids")),
                                          donnees.valeur(QStringLiteral("secteur_activite_id")));
    i.modulesConcernes = resoudreListe(donnees.valeur(QStringLiteral("modules_concernes")),
                                       donnees.valeur(QStringLiteral("module_concerne")));
    i.datePublication = lireDateLocaleOptionnelle(donnees, QStringLiteral("date_publication"), quoi);
    // A message stored without the field counts as active.
    i.actif = lireBooleenOptionnel(donnees, QStringLiteral("actif"), quoi).value_or(true);
    return i;
}

bool AppInformationPlateforme::visiblePour(const std::optional<QString>& audience) const
{
    return estDansPublicCible(publicCible, audience);
}

int nombreInformationsNouvelles(const QList<AppInformationPlateforme>& informations,
                                const std::optional<QString>& audience,
                                const std::optional<QDateTime>& derniereLue)
{
    int nombre = 0;
    for (const AppInformationPlateforme& i : informations) {
        // With no last-read time, every visible message counts, even an undated one. With one, an
        // undated message is left out, and so is one published at exactly that moment: last read
        // at 10:00, a message of 10:00 is old and one of 10:01 is new. The actif flag is not
        // consulted, so the caller chooses which messages to pass.
        if (i.visiblePour(audience) &&
            (!derniereLue || (i.datePublication && *i.datePublication > *derniereLue)))
            ++nombre;
    }
    return nombre;
}

QStringList resoudreListe(const Valeur& liste, const Valeur& ancienneValeur)
{
    QStringList resultat;
    // A list wins even when it is empty: [] beside an older "abc" gives no element, so clearing
    // the new field is not undone by the old one. Only when the field is not a list does the older
    // "abc" give a list of one.
    if (liste.estListe()) {
        for (const Valeur& element : liste.liste())
            resultat.append(formeTexte(element));
        return resultat;
    }
    if (ancienneValeur.estTexte() && !ancienneValeur.versTexte().isEmpty())
        resultat.append(ancienneValeur.versTexte());
    return resultat;
}

const QList<std::pair<QString, QString>>& informationsPlateforme::types()
{
    // Keys are the stored values and must stay as they are; "annonce" is also the default type and
    // "formation" the one estFormation() tests. Labels can change freely.
    static const QList<std::pair<QString, QString>> liste{
        {QStringLiteral("annonce"), QStringLiteral("Annonce")},
        {QStringLiteral("mise_a_jour"), QStringLiteral("Mise à jour")},
        {QStringLiteral("formation"), QStringLiteral("Formation")},
    };
    return liste;
}

const QList<std::pair<QString, QString>>& informationsPlateforme::modules()
{
    static const QList<std::pair<QString, QString>> liste{
        {QStringLiteral("caisse"), QStringLiteral("Caisse")},
        {QStringLiteral("stock"), QStringLiteral("Stock")},
        {QStringLiteral("emplacements"), QStringLiteral("Emplacements")},
        {QStringLiteral("achats_fournisseurs"), QStringLiteral("Fournisseurs")},
        {QStringLiteral("clients"), QStringLiteral("Clients")},
        {QStringLiteral("services_rdv"), QStringLiteral("RDV")},
        {QStringLiteral("finance"), QStringLiteral("Finance")},
        {QStringLiteral("administration_boutique"), QStringLiteral("Administration")},
        {QStringLiteral("reseau"), QStringLiteral("Réseau")},
    };
    return liste;
}

QString informationsPlateforme::libelle(const QList<std::pair<QString, QString>>& liste, const QString& cle)
{
    for (const auto& [c, l] : liste) {
        // The first matching key wins. An unknown key comes back unchanged, so a value stored by
        // some other means still shows as something.
        if (c == cle)
            return l;
    }
    return cle;
}
