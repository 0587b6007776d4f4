/*
 * Reads an appointment from its stored map in a single pass. Fields of a wrong type stop the
 * reading with an exception, except the date, which falls back to the time given by the caller.
 * Optional links to a sale, a prepaid sale or an employee stay empty when missing, so that absence
 * remains distinct from an empty text or a zero.
 */
#include "app/data/models/agenda/app_rdv.h"

#include "app/domain/entities/lecture_champs.h"
#include "platform/values/erreur.h"
#include "platform/values/horodatage.h"
#include "platform/values/valeur.h"

AppRdv AppRdv::depuisFirestore(const QString& id, const Carte& donnees, const QDateTime& maintenant)
{
    const QString quoi = QStringLiteral("Rendez-vous");
    AppRdv r;
    r.id = id;
    r.serviceId = lireTexte(donnees, QStringLiteral("service_id"), {}, quoi);
    r.nomService = lireTexte(donnees, QStringLiteral("nom_service"), {}, quoi);
    r.clientId = lireTexte(donnees, QStringLiteral("client_id"), {}, quoi);
    r.employeId = lireTexteOptionnel(donnees, QStringLiteral("employe_id"), quoi);
    // Both stored forms end in local time: the integer 86400000 is the instant one day after the
    // epoch. A text lands in the last branch and does not throw, so such an appointment shows at
    // maintenant.
    const Valeur& date = donnees.valeur(QStringLiteral("date_heure"));
    if (date.estHorodatage())
        r.dateHeure = date.versHorodatage().versQDateTimeLocale();
    else if (date.estEntier())
        r.dateHeure = Horodatage::depuisMillisecondes(date.versEntier()).versQDateTimeLocale();
    else
        r.dateHeure = maintenant.toLocalTime();
    r.dureeMin = lireNombre(donnees, QStringLiteral("duree_min"), Nombre(30), quoi);
    r.statut = lireTexte(donnees, QStringLiteral("statut"), QStringLiteral("planifie"), quoi);
    r.venteId = lireTexteOptionnel(donnees, QStringLiteral("vente_id"), quoi);
    r.surbooking = lireBooleenOptionnel(donnees, QStringLiteral("surbooking"), quoi).value_or(false);
    r.origine = lireTexte(donnees, QStringLiteral("origine"), QStringLiteral("boutique"), quoi);
    r.ventePrepayeeId = lireTexteOptionnel(donnees, QStringLiteral("vente_prepayee_id"), quoi);
    // Left empty when missing, because 0 would be a line number like the others.
    if (const std::optional<Nombre> ligne =
            lireNombreOptionnel(donnees, QStringLiteral("ligne_vente_prepayee_id"), quoi)) {
        // Checked before versEntier, so that a value such as 1.5 is refused and never turned into
        // the number of some line.
        if (!ligne->estEntier())
            throw ErreurValeur(quoi +
                               QStringLiteral(" : le champ ligne_vente_prepayee_id doit être un entier."));
        r.ligneVentePrepayeeId = ligne->versEntier();
    }
    r.annulePar = lireTexteOptionnel(donnees, QStringLiteral("annule_par"), quoi);
    // Type check only; the value is not kept.
    lireHorodatageOptionnel(donnees, QStringLiteral("modif_timestamp"), quoi);
    return r;
}
