/*
 * Builds a new reception in two forms from a single list of fields: a document for online storage
 * and a JSON text for the offline queue. A private Forme value carries the choice down to the
 * lines, and it affects only the times, so a field added to the shared list reaches both forms.
 */
#include "app/data/models/achats/nouvelle_reception.h"

#include "app/data/local/appareil_id_service.h"
#include "app/data/models/achats/app_reception.h"
#include "app/data/models/commun/ecriture_champs.h"
#include "app/domain/valeurs/date_iso_locale.h"
#include "platform/values/json_texte.h"
#include "platform/values/valeur.h"

namespace
{
enum class Forme { Document, Payload };

Valeur lignes(const QList<AppLigneReception>& lignes, Forme forme)
{
    Liste liste;
    for (const AppLigneReception& ligne : lignes) {
        Carte champs = ligne.versFirestore();
        // A reference into champs, so the replacement has to happen before champs is moved into
        // the list.
        Valeur& date = champs[QStringLiteral("date_expiration")];
        // An absent expiry is null, not a timestamp, and stays null in both forms.
        if (forme == Forme::Payload && date.estHorodatage())
            date = Valeur(texteIsoLocal(date.versHorodatage()));
        liste.emplace_back(std::move(champs));
    }
    return Valeur(std::move(liste));
}

Carte champs(const NouvelleReception& r, Forme forme)
{
    Carte c;
    c.inserer(QStringLiteral("bc_id"), r.bcId);
    c.inserer(QStringLiteral("fournisseur_id"), r.fournisseurId);
    c.inserer(QStringLiteral("numero_bon_livraison_fournisseur"),
              texteNettoyeOuNul(r.numeroBonLivraisonFournisseur));
    c.inserer(QStringLiteral("mode_paiement"), r.modePaiement);
    // The sentinel asks the server to put in its own time when it stores the document; the JSON
    // payload leaves the key out.
    if (forme == Forme::Document)
        c.inserer(QStringLiteral("date_reception"), Sentinelle::heureServeur());
    // A new reception is written as partielle, whatever quantities its lines hold.
    c.inserer(QStringLiteral("statut"), AppReception::partielle);
    c.inserer(QStringLiteral("lignes"), lignes(r.lignes, forme));
    c.inserer(QStringLiteral("notes"), texteNettoyeOuNul(r.notes));
    c.inserer(QStringLiteral("appareil_id"), AppareilIdService::identifiantOuInconnu());
    c.inserer(QStringLiteral("auteur_id"), r.auteurId);
    if (forme == Forme::Document)
        c.inserer(QStringLiteral("modif_timestamp"), Sentinelle::heureServeur());
    return c;
}
} // namespace

Carte NouvelleReception::versDocument() const
{
    return champs(*this, Forme::Document);
}

QString NouvelleReception::versPayloadEnAttente() const
{
    return QString::fromUtf8(versJsonTexte(Valeur(champs(*this, Forme::Payload))));
}
