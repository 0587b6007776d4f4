/*
 * Lets the account of a shop's client list its appointments, cancel one, see what a shop offers
 * for booking and book a slot. The handlers registered at the end start from the files linked to
 * the caller's account, then read the shop's documents under boutiques/{id} through the context.
 * The small helpers above them turn loosely typed fields into values with defaults, so reading,
 * cancelling and booking agree on what a missing status or duration means. Both writing handlers
 * do their checks first and finish with a single write that carries a precondition; a failed check
 * throws and leaves the store untouched.
 */
#include "backend/functions/clients/fonctions_rdv_client.h"

#include <QDateTime>
#include <QHash>

#include "backend/auth/identite.h"
#include "backend/functions/agenda/reglages_rdv_boutique.h"
#include "backend/functions/clients/fiches_compte_client.h"
#include "backend/functions/commun/arguments_fonction.h"
#include "backend/functions/commun/contexte_fonction.h"
#include "backend/functions/commun/erreur_fonction.h"
#include "backend/functions/commun/registre_fonctions.h"
#include "platform/values/identifiant.h"

namespace
{

// The 64-bit type matters for the next constant: 30 days is 2,592,000,000 ms, more than a 32-bit
// int can hold.
constexpr qint64 jourMs = 24 * 60 * 60 * 1000;
constexpr qint64 historiqueMs = 30 * jourMs;
// The refusal text in reserverRdvEnLigne spells out 60 days, so a change here must be made there
// too.
constexpr int joursReservables = 60;
// Length given to each online booking. It is stored as duree_min and also sets the end used for
// the overlap test, so the two stay equal.
constexpr qint64 dureeReserveeMin = 30;
// Shared by the cancelling write and by the tests that free a slot; a cancelled appointment stops
// blocking its time because these agree.
const QString annule = QStringLiteral("annule");

// The last day a booking may fall on, in local time.
QDate dernierJour(qint64 maintenantMs)
{
    // Counts calendar days, not 60 times 24 hours: at 15:00 on 1 March the limit is 30 April, and
    // that whole day can be booked. The day follows the time zone of the running process.
    return QDateTime::fromMSecsSinceEpoch(maintenantMs).date().addDays(joursReservables);
}

// The default replaces a value that isn't text; an empty string that is stored comes back empty,
// not as the default.
QString texte(const Carte& carte, const QString& cle, const QString& defaut = {})
{
    const Valeur& v = carte.valeur(cle);
    return v.estTexte() ? v.versTexte() : defaut;
}

// Returns a reference into parent, which must therefore outlive the result. The static empty map
// gives the fallback a lifetime of its own, so lookups can be chained when the key is absent or
// isn't a map.
const Carte& sousCarte(const Carte& parent, const QString& cle)
{
    static const Carte vide;
    const Valeur& v = parent.valeur(cle);
    return v.estCarte() ? v.carte() : vide;
}

// date_heure as epoch milliseconds (an integer or a timestamp), none otherwise.
std::optional<qint64> debutMs(const Carte& rdv)
{
    const Valeur& v = rdv.valeur(QStringLiteral("date_heure"));
    if (v.estEntier())
        return v.versEntier();
    if (v.estHorodatage())
        return v.versHorodatage().millisecondes();
    return std::nullopt;
}

// A missing or non-numeric duration counts as 30 minutes. The product is computed as a real number
// before the conversion, so 22.5 minutes gives 1,350,000 ms.
qint64 dureeMs(const Carte& rdv)
{
    const Valeur& v = rdv.valeur(QStringLiteral("duree_min"));
    return qint64((v.estNombre() ? v.versReel() : 30.0) * 60 * 1000);
}

// Takes what follows the last slash of the path: boutiques/b1/rdv/r9 gives r9.
QString idDe(const DocumentStocke& document)
{
    return document.chemin.section(QLatin1Char('/'), -1);
}

// Runs a query on one collection directly named under parent. An empty champ leaves the filter
// out, so valeur is ignored and the whole collection is asked for.
QList<DocumentStocke> documentsOu(ContexteFonction& contexte,
                                  const QString& parent,
                                  const QString& collection,
                                  const QString& champ,
                                  const Valeur& valeur)
{
    RequeteStructuree requete;
    requete.parent = parent;
    requete.collectionId = collection;
    if (!champ.isEmpty()) {
        Filtre filtre;
        filtre.champ = CheminChamp{{champ}, champ};
        filtre.valeur = valeur;
        requete.filtre = filtre;
    }
    return contexte.executer(requete).documents;
}

// A shop document that can't be found gives an empty map, so callers go on with settings built
// from no fields instead of failing.
Carte boutique(ContexteFonction& contexte, const QString& boutiqueId)
{
    const std::optional<DocumentStocke> d = contexte.lire(QStringLiteral("boutiques/") + boutiqueId);
    return d ? d->champs : Carte{};
}

// A record without a status counts as active; any other text than "actif", even an empty one,
// makes it inactive.
bool estActif(const Carte& champs)
{
    return texte(champs, QStringLiteral("statut"), QStringLiteral("actif")) == QLatin1String("actif");
}

// The type sits at the top of the article, but its status is inside infos_generales. An article
// without that map still passes, as its status then defaults to active.
bool estServiceActif(const Carte& article)
{
    return texte(article, QStringLiteral("type")) == QLatin1String("service") &&
           estActif(sousCarte(article, QStringLiteral("infos_generales")));
}

// {fiches: [{boutique_id, nom_boutique, visibilite_creneaux, delai_annulation_client_heures, rdv}]}, one
// entry per linked shop, its files' appointments from 30 days back.
Valeur lireMesRdvClient(ContexteFonction& contexte, const Valeur&)
{
    const qint64 depuisMs = contexte.maintenant().millisecondes() - historiqueMs;
    // Keeps the shops in the order in which the links are met, which the hash below doesn't
    // preserve.
    QStringList boutiques;
    QHash<QString, QStringList> clientsParBoutique;
    for (const FicheLiee& f : fichesDuCompte(contexte)) {
        // Must be tested before the operator[] below, which creates the entry; the other way
        // round, no shop would reach the list.
        if (!clientsParBoutique.contains(f.boutiqueId))
            boutiques.append(f.boutiqueId);
        clientsParBoutique[f.boutiqueId].append(f.clientId);
    }
    Liste fiches;
    for (const QString& boutiqueId : boutiques) {
        const Carte champsBoutique = boutique(contexte, boutiqueId);
        const ReglagesRdvBoutique reglages = ReglagesRdvBoutique::depuis(champsBoutique);
        const QString racine = QStringLiteral("boutiques/") + boutiqueId;
        // Remembers names for the current shop, so a collaborator with ten appointments is read
        // once. A null is stored for a missing document or name, which also spares a second read.
        QHash<QString, Valeur> nomsEmployes;
        Liste rdv;
        for (const QString& clientId : clientsParBoutique.value(boutiqueId)) {
            for (const DocumentStocke& d : documentsOu(contexte, racine, QStringLiteral("rdv"),
                                                       QStringLiteral("client_id"), clientId)) {
                const std::optional<qint64> debut = debutMs(d.champs);
                // An appointment without a usable date can't be placed in time and is left out.
                // One that started exactly 30 days ago is kept, and future ones have no upper
                // limit.
                if (!debut || *debut < depuisMs)
                    continue;
                const QString employeId = texte(d.champs, QStringLiteral("employe_id"));
                if (!employeId.isEmpty() && !nomsEmployes.contains(employeId)) {
                    const std::optional<DocumentStocke> employe =
                        contexte.lire(racine + QStringLiteral("/employes/") + employeId);
                    const QString nom = employe ? texte(employe->champs, QStringLiteral("nom")) : QString();
                    nomsEmployes.insert(employeId, nom.isEmpty() ? Valeur() : Valeur(nom));
                }
                // The duration is divided back into whole minutes, so 22.5 is returned as 22. The
                // comparison with true makes a missing surbooking field come out as false.
                rdv.push_back(Valeur(
                    Carte{{QStringLiteral("rdv_id"), idDe(d)},
                          {QStringLiteral("nom_service"), texte(d.champs, QStringLiteral("nom_service"))},
                          {QStringLiteral("date_heure_ms"), *debut},
                          {QStringLiteral("duree_min"), dureeMs(d.champs) / 60000},
                          {QStringLiteral("statut"),
                           texte(d.champs, QStringLiteral("statut"), QStringLiteral("planifie"))},
                          {QStringLiteral("nom_employe"),
                           employeId.isEmpty() ? Valeur() : nomsEmployes.value(employeId)},
                          {QStringLiteral("surbooking"),
                           d.champs.valeur(QStringLiteral("surbooking")) == Valeur(true)}}));
            }
        }
        Carte fiche{{QStringLiteral("boutique_id"), boutiqueId}};
        const QString nom = texte(champsBoutique, QStringLiteral("nom_enc"));
        // The key is omitted when the shop has no name, so a reader must expect it to be absent.
        if (!nom.isEmpty())
            fiche.inserer(QStringLiteral("nom_boutique"), nom);
        fiche.inserer(QStringLiteral("visibilite_creneaux"), reglages.visibiliteCreneaux);
        fiche.inserer(QStringLiteral("delai_annulation_client_heures"), reglages.delaiAnnulationHeures);
        fiche.inserer(QStringLiteral("rdv"), Valeur(std::move(rdv)));
        fiches.push_back(Valeur(std::move(fiche)));
    }
    return Carte{{QStringLiteral("fiches"), Valeur(std::move(fiches))}};
}

// Builds a partial write: the mask lists exactly the keys passed in, such as statut, annule_par
// and auteur_id for a cancellation. modif_timestamp isn't in the mask, since a transformation sets
// it from the server's clock.
Ecriture miseAJour(const QString& chemin, Carte champs)
{
    Ecriture ecriture;
    ecriture.chemin = chemin;
    ecriture.champs = std::move(champs);
    ecriture.masque = QList<CheminChamp>{};
    // Reads the keys from ecriture.champs because the parameter has already been moved from.
    for (const QString& nom : ecriture.champs.cles())
        ecriture.masque->append(CheminChamp{{nom}, nom});
    ecriture.transformations.append(
        {CheminChamp{{QStringLiteral("modif_timestamp")}, QStringLiteral("modif_timestamp")},
         Transformation::Genre::HeureServeur,
         {},
         {}});
    return ecriture;
}

// {boutiqueId, rdvId} → {}: the file's own open appointment, at least the shop's delay ahead.
Valeur annulerRdvParClient(ContexteFonction& contexte, const Valeur& donnees)
{
    const ArgumentsFonction arguments(donnees);
    const QString boutiqueId =
        arguments.identifiant(QStringLiteral("boutiqueId"), QStringLiteral("Aucune boutique indiquée."));
    const QString rdvId =
        arguments.identifiant(QStringLiteral("rdvId"), QStringLiteral("Aucun rendez-vous indiqué."));
    // One account may have several files in the same shop; an appointment of any of them can be
    // cancelled.
    QStringList clients;
    for (const FicheLiee& f : fichesDuCompte(contexte))
        if (f.boutiqueId == boutiqueId)
            clients.append(f.clientId);
    if (clients.isEmpty())
        throw ErreurFonction(CodeStatut::PermissionRefusee,
                             QStringLiteral("Cette boutique n'est pas liée à votre compte."));
    const QString chemin = QStringLiteral("boutiques/%1/rdv/%2").arg(boutiqueId, rdvId);
    const std::optional<DocumentStocke> rdv = contexte.lire(chemin);
    // An appointment that doesn't exist and one belonging to another client get the same answer,
    // so the reply doesn't reveal that an id is in use.
    if (!rdv || !clients.contains(texte(rdv->champs, QStringLiteral("client_id"))))
        throw ErreurFonction(CodeStatut::Introuvable, QStringLiteral("Rendez-vous introuvable."));
    const ReglagesRdvBoutique reglages = ReglagesRdvBoutique::depuis(boutique(contexte, boutiqueId));
    const QString statut = texte(rdv->champs, QStringLiteral("statut"), QStringLiteral("planifie"));
    const std::optional<qint64> debut = debutMs(rdv->champs);
    // A missing status was read as "planifie" above, so such an appointment can be cancelled. Any
    // status but these two is refused, including one already cancelled.
    const bool ouvert = statut == QLatin1String("planifie") || statut == QLatin1String("confirme");
    // The test of debut must precede its dereference. With a delay of 86,400,000 ms (24 hours), a
    // start 23 hours ahead leaves 82,800,000 and is refused, while exactly 24 hours passes.
    // Appointments already begun give a negative difference.
    if (!ouvert || !debut ||
        double(*debut - contexte.maintenant().millisecondes()) < reglages.delaiAnnulationMs())
        throw ErreurFonction(CodeStatut::PreconditionEchouee,
                             QStringLiteral("Le délai d'annulation est dépassé : contactez la boutique."));
    Ecriture ecriture = miseAJour(chemin, Carte{{QStringLiteral("statut"), annule},
                                                {QStringLiteral("annule_par"), QStringLiteral("client")},
                                                {QStringLiteral("auteur_id"), contexte.appelant()->uid}});
    // Should the appointment be deleted between the read and this write, the write fails instead
    // of creating a document holding just the cancellation fields.
    ecriture.precondition.genre = Precondition::Genre::Existe;
    contexte.ecrire(std::move(ecriture));
    return Carte{};
}

// {boutiqueId} → {services, employes, config_rdv_en_ligne, creneaux_occupes}.
Valeur lireDonneesReservationClient(ContexteFonction& contexte, const Valeur& donnees)
{
    const ArgumentsFonction arguments(donnees);
    const QString boutiqueId =
        arguments.identifiant(QStringLiteral("boutiqueId"), QStringLiteral("Aucune boutique indiquée."));
    // Called before any of the shop's data is read; its return value isn't needed here.
    ficheDansBoutique(contexte, boutiqueId);
    const QString racine = QStringLiteral("boutiques/") + boutiqueId;
    Liste services;
    // The query narrows the articles to services, and estServiceActif then drops the inactive
    // ones.
    for (const DocumentStocke& d : documentsOu(contexte, racine, QStringLiteral("articles"),
                                               QStringLiteral("type"), QStringLiteral("service")))
        if (estServiceActif(d.champs))
            services.push_back(Valeur(
                Carte{{QStringLiteral("id"), idDe(d)},
                      {QStringLiteral("nom"), texte(sousCarte(d.champs, QStringLiteral("infos_generales")),
                                                    QStringLiteral("nom"))}}));
    Liste employes;
    for (const DocumentStocke& d : documentsOu(contexte, racine, QStringLiteral("employes"), {}, {}))
        if (estActif(d.champs))
            employes.push_back(
                Valeur(Carte{{QStringLiteral("id"), idDe(d)},
                             {QStringLiteral("nom"), texte(d.champs, QStringLiteral("nom"))}}));
    const qint64 maintenant = contexte.maintenant().millisecondes();
    Liste occupes;
    for (const DocumentStocke& d : documentsOu(contexte, racine, QStringLiteral("rdv"), {}, {})) {
        const std::optional<qint64> debut = debutMs(d.champs);
        const QString employeId = texte(d.champs, QStringLiteral("employe_id"));
        // Appointments without a collaborator are skipped, because occupancy is kept per
        // collaborator and they block nobody.
        if (!debut || employeId.isEmpty() || texte(d.champs, QStringLiteral("statut")) == annule)
            continue;
        const qint64 fin = *debut + dureeMs(d.champs);
        // The end is compared with now, so an appointment in progress still shows as occupied. The
        // upper bound is the one reserverRdvEnLigne applies, so the list covers the days that can
        // be booked.
        if (fin <= maintenant || QDateTime::fromMSecsSinceEpoch(*debut).date() > dernierJour(maintenant))
            continue;
        // Gives the collaborator and the times alone; whose appointment it is and for which
        // service stay out of the reply.
        occupes.push_back(Valeur(Carte{{QStringLiteral("employe_id"), employeId},
                                       {QStringLiteral("debut_ms"), *debut},
                                       {QStringLiteral("fin_ms"), fin}}));
    }
    const Valeur& config = boutique(contexte, boutiqueId).valeur(QStringLiteral("config_rdv_en_ligne"));
    return Carte{{QStringLiteral("services"), Valeur(std::move(services))},
                 {QStringLiteral("employes"), Valeur(std::move(employes))},
                 {QStringLiteral("config_rdv_en_ligne"), config.estCarte() ? config : Valeur()},
                 {QStringLiteral("creneaux_occupes"), Valeur(std::move(occupes))}};
}

// Used when the request is well formed but the chosen time can't be granted, which the status code
// separates from a bad argument.
[[noreturn]] void refuserCreneau(const QString& message)
{
    throw ErreurFonction(CodeStatut::PreconditionEchouee, message);
}

// The collaborator has an appointment (not cancelled) that overlaps [debut, fin).
bool collaborateurOccupe(
    ContexteFonction& contexte, const QString& racine, const QString& employeId, qint64 debut, qint64 fin)
{
    for (const DocumentStocke& d :
         documentsOu(contexte, racine, QStringLiteral("rdv"), QStringLiteral("employe_id"), employeId)) {
        const std::optional<qint64> autreDebut = debutMs(d.champs);
        if (!autreDebut || texte(d.champs, QStringLiteral("statut")) == annule)
            continue;
        // Both comparisons are strict, so back-to-back appointments don't collide. For a request
        // from 10:00 to 10:30, one from 9:45 to 10:15 overlaps, but one ending at 10:00 or
        // starting at 10:30 doesn't.
        if (*autreDebut<fin&& * autreDebut + dureeMs(d.champs)> debut)
            return true;
    }
    return false;
}

// {boutiqueId, clientId, serviceId, employeId, dateHeureMs, dureeMin} → {surbooking}.
Valeur reserverRdvEnLigne(ContexteFonction& contexte, const Valeur& donnees)
{
    const ArgumentsFonction arguments(donnees);
    const QString boutiqueId =
        arguments.identifiant(QStringLiteral("boutiqueId"), QStringLiteral("Aucune boutique indiquée."));
    const QString clientId =
        arguments.identifiant(QStringLiteral("clientId"), QStringLiteral("Aucune fiche client indiquée."));
    const QString serviceId =
        arguments.identifiant(QStringLiteral("serviceId"), QStringLiteral("Sélectionnez un service."));
    // Without a collaborator the booking is still accepted, with a null employe_id and no overlap
    // test.
    const std::optional<QString> employeId = arguments.identifiantOptionnel(QStringLiteral("employeId"));
    const std::optional<qint64> debut = arguments.entierOptionnel(QStringLiteral("dateHeureMs"));
    // The start is dereferenced from here on, so this refusal has to leave the function.
    if (!debut)
        refuserArgument(QStringLiteral("Sélectionnez une heure."));
    bool lie = false;
    // Shop and file must match within the same link; a file linked in one shop gives no right to
    // book in another.
    for (const FicheLiee& f : fichesDuCompte(contexte))
        lie = lie || (f.boutiqueId == boutiqueId && f.clientId == clientId);
    if (!lie)
        throw ErreurFonction(CodeStatut::PermissionRefusee,
                             QStringLiteral("Cette fiche client n'est pas liée à votre compte."));

    const qint64 maintenant = contexte.maintenant().millisecondes();
    if (*debut < maintenant)
        refuserCreneau(QStringLiteral("Ce créneau est déjà passé."));
    if (QDateTime::fromMSecsSinceEpoch(*debut).date() > dernierJour(maintenant))
        refuserCreneau(
            QStringLiteral("Ce créneau est trop éloigné : choisissez une date dans les 60 jours."));
    const ReglagesRdvBoutique reglages = ReglagesRdvBoutique::depuis(boutique(contexte, boutiqueId));
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(*debut);
    const std::optional<std::pair<int, int>> heures = reglages.heuresDu(local.date());
    // Minutes since local midnight, the unit of the opening hours. With hours of 540 to 1080 (9:00
    // to 18:00), a start at 17:59 is 1079 and passes, while 18:00 is refused. No hours for that
    // date means closed.
    const int minute = local.time().hour() * 60 + local.time().minute();
    if (!heures || minute < heures->first || minute >= heures->second)
        refuserCreneau(QStringLiteral("La boutique est fermée à ce moment-là."));

    const QString racine = QStringLiteral("boutiques/") + boutiqueId;
    const std::optional<DocumentStocke> service =
        contexte.lire(racine + QStringLiteral("/articles/") + serviceId);
    // The id comes from the caller, so the article is checked again: a product or an inactive
    // service is answered as if it didn't exist.
    if (!service || !estServiceActif(service->champs))
        throw ErreurFonction(CodeStatut::Introuvable, QStringLiteral("Service introuvable."));
    bool surbooking = false;
    const qint64 fin = *debut + dureeReserveeMin * 60 * 1000;
    if (employeId) {
        if (!reglages.choixEmployeClient)
            refuserArgument(QStringLiteral("Cette boutique ne propose pas le choix du collaborateur."));
        const std::optional<DocumentStocke> employe =
            contexte.lire(racine + QStringLiteral("/employes/") + *employeId);
        if (!employe || !estActif(employe->champs))
            throw ErreurFonction(CodeStatut::Introuvable, QStringLiteral("Collaborateur introuvable."));
        if (collaborateurOccupe(contexte, racine, *employeId, *debut, fin)) {
            // An overlap is refused unless the shop requires slots to be validated; in that case
            // the booking goes through, marked as surbooking in both the document and the reply.
            if (!reglages.validationCreneauObligatoire)
                refuserCreneau(QStringLiteral("Ce créneau n'est plus disponible."));
            surbooking = true;
        }
    }

    // The service's name is copied into the appointment, which lets lireMesRdvClient show it
    // without reading the article. The start is stored as an integer, one of the two forms debutMs
    // accepts.
    Ecriture ecriture = miseAJour(
        racine + QStringLiteral("/rdv/") + genererIdDocument(),
        Carte{{QStringLiteral("service_id"), serviceId},
              {QStringLiteral("nom_service"),
               texte(sousCarte(service->champs, QStringLiteral("infos_generales")), QStringLiteral("nom"))},
              {QStringLiteral("client_id"), clientId},
              {QStringLiteral("employe_id"), employeId ? Valeur(*employeId) : Valeur()},
              {QStringLiteral("date_heure"), *debut},
              {QStringLiteral("duree_min"), dureeReserveeMin},
              {QStringLiteral("statut"), QStringLiteral("planifie")},
              {QStringLiteral("rappel_config"), Valeur()},
              {QStringLiteral("vente_id"), Valeur()},
              {QStringLiteral("surbooking"), surbooking},
              {QStringLiteral("origine"), QStringLiteral("en_ligne")},
              {QStringLiteral("appareil_id"), QStringLiteral("espace-client")},
              {QStringLiteral("auteur_id"), contexte.appelant()->uid}});
    // Drops the mask set by miseAJour, as this is a whole new document and not an update of some
    // fields. The server-time transformation stays in place.
    ecriture.masque.reset();
    // If the generated id were already taken, the write would fail rather than replace another
    // appointment.
    ecriture.precondition.genre = Precondition::Genre::NExistePas;
    contexte.ecrire(std::move(ecriture));
    return Carte{{QStringLiteral("surbooking"), surbooking}};
}

} // namespace

// The handlers share one signature, context and argument value in, value out, which is why
// lireMesRdvClient takes an argument it ignores.
void enregistrerFonctionsRdvClient(RegistreFonctions& registre)
{
    registre.enregistrer(QStringLiteral("lireMesRdvClient"), lireMesRdvClient);
    registre.enregistrer(QStringLiteral("annulerRdvParClient"), annulerRdvParClient);
    registre.enregistrer(QStringLiteral("lireDonneesReservationClient"), lireDonneesReservationClient);
    registre.enregistrer(QStringLiteral("reserverRdvEnLigne"), reserverRdvEnLigne);
}
