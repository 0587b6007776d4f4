/*
 * Turns the journal's raw keys and values into the French text shown to the user. Action types go
 * through a fixed table, data keys and values through rules: formaterValeur calls libelleChamp for
 * a map's keys and itself for its values.
 */
#include "app/presentation/screens/boutique/textes_journal_activite.h"

#include <QStringList>

#include "app/domain/entities/lecture_champs.h"
#include "platform/values/valeur.h"

const QList<std::pair<QString, QString>>& typesActionLibelles()
{
    // Built at the first call and kept, so the returned reference stays valid. A list and not a
    // hash, because its order is used.
    static const QList<std::pair<QString, QString>> types{
        {QStringLiteral("modification_permissions_employe"), QStringLiteral("Modification de permissions")},
        {QStringLiteral("creation_employe"), QStringLiteral("Création de collaborateur")},
        {QStringLiteral("desactivation_employe"), QStringLiteral("Désactivation de collaborateur")},
        {QStringLiteral("annulation_vente"), QStringLiteral("Annulation de vente")},
        {QStringLiteral("modification_parametres_caisse"), QStringLiteral("Paramètres de caisse")},
        {QStringLiteral("modification_parametres_rdv_en_ligne"), QStringLiteral("Paramètres RDV en ligne")},
    };
    return types;
}

std::optional<QString> libelleTypeAction(const QString& typeAction)
{
    for (const auto& [type, libelle] : typesActionLibelles()) {
        if (type == typeAction)
            return libelle;
    }
    return std::nullopt;
}

QString libelleChamp(const QString& cle)
{
    QStringList mots = QString(cle).replace(QLatin1Char('_'), QLatin1Char(' ')).split(QLatin1Char(' '));
    for (QString& mot : mots) {
        // A doubled underscore gives an empty word, kept so that the join restores both spaces:
        // "a__b" gives "A  B".
        if (!mot.isEmpty())
            mot = mot.left(1).toUpper() + mot.mid(1);
    }
    return mots.join(QLatin1Char(' '));
}

QString formaterValeur(const Valeur* valeur)
{
    if (!valeur || valeur->estNul())
        return QStringLiteral("—");
    if (valeur->estBooleen())
        return valeur->versBooleen() ? QStringLiteral("Oui") : QStringLiteral("Non");
    if (valeur->estCarte()) {
        QStringList lignes;
        // Nested maps are not indented: {a: {b: true, c: null}} gives "A : B : Oui", then "C : —"
        // on the next line.
        for (const auto& [cle, v] : valeur->carte())
            lignes.append(libelleChamp(cle) + QStringLiteral(" : ") + formaterValeur(&v));
        return lignes.join(QLatin1Char('\n'));
    }
    return texteComplet(*valeur);
}
