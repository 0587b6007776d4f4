/*
 * Copies a conflict document into a record that holds the server's version and the locally
 * attempted one side by side. Missing texts other than the status become empty, and missing
 * timestamps stay none.
 */
#include "app/data/models/boutique/app_conflit_sync.h"

#include "app/domain/entities/lecture_champs.h"

AppConflitSync AppConflitSync::depuisFirestore(const QString& id, const Carte& donnees)
{
    const QString quoi = QStringLiteral("Conflit de synchronisation");
    AppConflitSync c;
    c.id = id;
    c.collectionCible = lireTexte(donnees, QStringLiteral("collection_cible"), {}, quoi);
    c.documentId = lireTexte(donnees, QStringLiteral("document_id"), {}, quoi);
    // Both versions are kept as whole maps; their inner fields are not checked here.
    c.versionServeur = lireCarte(donnees, QStringLiteral("version_serveur"), quoi);
    c.versionLocaleTentee = lireCarte(donnees, QStringLiteral("version_locale_tentee"), quoi);
    c.appareilIdOrigine = lireTexte(donnees, QStringLiteral("appareil_id_origine"), {}, quoi);
    // Kept as Horodatage, with no conversion to local time between the expected and actual values.
    c.modifTimestampAttendu =
        lireHorodatageOptionnel(donnees, QStringLiteral("modif_timestamp_attendu"), quoi);
    c.modifTimestampReel = lireHorodatageOptionnel(donnees, QStringLiteral("modif_timestamp_reel"), quoi);
    c.dateDetection = lireHorodatageOptionnel(donnees, QStringLiteral("date_detection"), quoi);
    c.statut = lireTexte(donnees, QStringLiteral("statut"), QStringLiteral("non_resolu"), quoi);
    return c;
}
