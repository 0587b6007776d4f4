/*
 * Runs the live listeners on documents and queries. Each one has a view fed by a target of the
 * listening channel: changes gather in the view, and a current result is recorded in the local
 * copy, if there is one, then published. Publishing takes a photo of the backend's result and of
 * the writes it lacks, reads the copy when there is one, applies the writes on top and calls the
 * listener if something differs from its last publication. The queue m_enAttente is shared by all
 * views, so a change to it republishes them all. Local reads, direct writes and eviction from the
 * copy work on the same state.
 */
#include "platform/cloud/ecoute_documents.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include <QTimer>

#include "platform/cloud/application_locale.h"
#include "platform/cloud/canal_ecoute_cloud.h"
#include "platform/cloud/copie_locale.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/cloud/options_cloud.h"
#include "platform/cloud/transport_http.h"
#include "platform/state/tache_detachee.h"

using Json = nlohmann::ordered_json;

// The state of one listener. m_vues holds it and the channel's callbacks keep weak pointers, so a
// callback that comes after the view is closed and released does nothing. One of document and
// requete must be set: the code reads requete whenever document is empty.
struct EcouteDocuments::Vue {
    quint64 id = 0;
    // 0 means there is no target to withdraw from the channel; the failure callback sets it before
    // closing the view.
    int cible = 0;
    std::optional<RefDocument> document;
    std::optional<RequeteCloud> requete;
    std::map<QString, Carte> serveur;              // the backend's result, by path
    std::vector<CopieLocale::DocumentLocal> recus; // for the local copy, with the next current result
    std::optional<Horodatage> lecture;             // current as of; none before the first result
    bool coupee = false;                           // dropped: the next result replaces the held one
    bool horsLigne = false;
    bool aPublie = false;
    // What the listener was last given, in order: the next publication is compared with it to find
    // the changes, or to stay silent. For a document it holds a single element.
    std::vector<InstantaneDocument> publies;
    MetadonneesInstantane metaPubliee;
    std::function<void(const InstantaneDocument&)> surDocument;
    std::function<void(const InstantaneRequete&)> surRequete;
    std::function<void(std::exception_ptr)> surErreur;
};

// What a result is made of, taken when it is asked for; the copy's part is read after it.
struct EcouteDocuments::Photo {
    bool local = false; // from the copy
    // Chooses how a query's list is made in publierPhoto: evaluated again with a copy, merely
    // sorted without one.
    bool avecCopie = false;
    bool depuisCache = false;
    Documents documents; // the backend's result, when not local
    // Taken by value, so a write confirmed or dropped while the copy is being read does not alter
    // what this photo applies.
    std::vector<AAppliquer> ecritures;
    std::vector<QString> aLire;              // paths the copy gives
    std::optional<RequeteCloud> candidatsDe; // the query whose candidates the copy gives
};

namespace
{

ErreurCloud lectureInterrompue()
{
    return ErreurCloud(QStringLiteral("cancelled"),
                       QStringLiteral("La lecture de la copie locale a été interrompue."));
}

} // namespace

EcouteDocuments::EcouteDocuments(const OptionsCloud& options,
                                 ClientDocumentsRest& client,
                                 const Horloge& horloge,
                                 ClientDocumentsRest::FournisseurJeton jeton)
    : m_client(client)
    , m_dossierCopie(options.dossierCopieLocale)
    , m_projet(options.projet)
    , m_tailleMaxCopie(options.tailleMaxCopieLocale)
    , m_reessai(std::make_unique<QTimer>())
{
    m_reessai->setSingleShot(true);
    // The timer is also the context object, so the connection ends with it.
    QObject::connect(m_reessai.get(), &QTimer::timeout, m_reessai.get(), [this] { lancerEnvoi(); });
    QUrl url = options.urlBackend;
    // An https backend is listened to over wss, any other scheme over ws. setPath then replaces
    // whatever path urlBackend had.
    url.setScheme(url.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
    url.setPath(QStringLiteral("/ecoute/v1/") + client.racineNoms());
    m_canal = std::make_unique<CanalEcouteCloud>(url, client.racineNoms(), std::move(jeton), horloge,
                                                 client.transport().joignabilite());
}

EcouteDocuments::~EcouteDocuments()
{
    *m_vivant = false;
}

// Registers a view and asks the channel for its target. The caller sets surDocument or surRequete,
// and surErreur, on the view it gets back.
std::shared_ptr<EcouteDocuments::Vue> EcouteDocuments::ouvrirVue(std::optional<RefDocument> document,
                                                                 std::optional<RequeteCloud> requete)
{
    auto vue = std::make_shared<Vue>();
    // The same counter numbers the direct writes, so an id is not shared between a view and a
    // write.
    vue->id = m_suivant++;
    vue->document = std::move(document);
    vue->requete = std::move(requete);
    m_vues.emplace(vue->id, vue);
    std::weak_ptr<Vue> faible = vue;
    CanalEcouteCloud::Cible cible;
    // Gathers changes without publishing them: the listener sees them together at the next current
    // result.
    cible.changement = [this, faible](const QString& chemin, const std::optional<Carte>& champs,
                                      const std::optional<Horodatage>& modification) {
        if (auto v = faible.lock()) {
            // After a drop the old result stays held until the backend speaks again; its first
            // change then starts from an empty result, so documents that left meanwhile do not
            // linger.
            if (v->coupee) {
                v->serveur.clear();
                v->coupee = false;
            }
            if (champs) {
                v->serveur.insert_or_assign(chemin, *champs);
            } else {
                v->serveur.erase(chemin);
            }
            // Leaving a query's result says nothing of the document itself.
            if (m_copie && (champs || v->document)) {
                v->recus.push_back({chemin, champs, modification});
            }
        }
    };
    cible.courant = [this, faible](const Horodatage& lecture) {
        if (auto v = faible.lock()) {
            // Still set here when no change came since the drop: the new result is empty, and the
            // held one must go.
            if (v->coupee) {
                v->serveur.clear();
                v->coupee = false;
            }
            v->lecture = lecture;
            v->horsLigne = false;
            if (m_copie) {
                // The snapshot's documents and result, together.
                std::vector<QString> chemins;
                for (const auto& [chemin, champs] : v->serveur) {
                    chemins.push_back(chemin);
                }
                // Sent before publier because publishing reads the copy, and a read sees
                // everything sent before it. The paths are the whole result, not just the
                // documents that changed.
                m_copie->enregistrer(std::exchange(v->recus, {}), v->requete ? &*v->requete : nullptr,
                                     m_client.racineNoms(), std::move(chemins));
            }
            // v keeps the view alive even if the listener closes itself during the call.
            publier(*v);
            // Needs the new lecture set above: this view may have been the last one holding a
            // confirmed write back.
            oublierConfirmees();
            evincer();
            lancerEnvoi();
        }
    };
    cible.coupure = [this, faible](const ErreurCloud&) {
        if (auto v = faible.lock()) {
            // Before publier, which now answers from the copy and should find these documents
            // there.
            enregistrerRecus(*v);
            v->coupee = true;
            v->horsLigne = true;
            // With neither a first result nor a copy there is nothing to show. Without a copy, the
            // held result is published again, marked as coming from the cache.
            if (v->lecture || m_copie) {
                publier(*v);
            }
        }
    };
    cible.echec = [this, faible](const ErreurCloud& erreur) {
        if (auto v = faible.lock()) {
            // Keeps fermerVue from withdrawing a target that has failed.
            v->cible = 0;
            echouer(v->id, std::make_exception_ptr(erreur));
        }
    };
    Json ajout;
    if (vue->document) {
        ajout["document"] =
            QString(m_client.racineNoms() + QLatin1Char('/') + vue->document->chemin()).toStdString();
    } else {
        // A collection at the root has an empty parent and is asked for under racineNoms alone,
        // without a trailing slash.
        const QString parent = vue->requete->cheminParent();
        ajout["parent"] =
            (parent.isEmpty() ? m_client.racineNoms() : m_client.racineNoms() + QLatin1Char('/') + parent)
                .toStdString();
        ajout["structuredQuery"] = vue->requete->versStructuredQuery(m_client.racineNoms());
    }
    vue->cible = m_canal->ajouter(std::move(ajout), std::move(cible));
    return vue;
}

// Closing an unknown id does nothing, so a subscription may be released after its view has already
// failed.
void EcouteDocuments::fermerVue(quint64 id)
{
    const auto it = m_vues.find(id);
    if (it == m_vues.end()) {
        return;
    }
    if (it->second->cible != 0) {
        m_canal->retirer(it->second->cible);
    }
    enregistrerRecus(*it->second);
    m_vues.erase(it);
}

void EcouteDocuments::echouer(quint64 id, std::exception_ptr erreur)
{
    const auto it = m_vues.find(id);
    if (it == m_vues.end()) {
        return;
    }
    // Copied first, since closing the view can destroy it along with its callbacks. The listener
    // is called last, when the view is out of m_vues, so it can listen again from there.
    const auto rappel = it->second->surErreur;
    fermerVue(id);
    rappel(erreur);
}

Flux<InstantaneDocument> EcouteDocuments::ecouter(const RefDocument& document)
{
    return Flux<InstantaneDocument>([this, document](Flux<InstantaneDocument>::Observateur o) {
        auto vue = ouvrirVue(document, std::nullopt);
        vue->surDocument = o.valeur;
        vue->surErreur = o.erreur;
        // Offline, the copy answers straight away instead of waiting for the channel. Without a
        // copy, nothing is published before the first current result.
        if (m_copie && !m_enLigne) {
            vue->horsLigne = true;
            publier(*vue);
        }
        return Abonnement([this, id = vue->id] { fermerVue(id); });
    });
}

Flux<InstantaneRequete> EcouteDocuments::ecouter(const RequeteCloud& requete)
{
    return Flux<InstantaneRequete>([this, requete](Flux<InstantaneRequete>::Observateur o) {
        auto vue = ouvrirVue(std::nullopt, requete);
        vue->surRequete = o.valeur;
        vue->surErreur = o.erreur;
        // horsLigne makes publier take the candidates from the copy; the next current result
        // clears it.
        if (m_copie && !m_enLigne) {
            vue->horsLigne = true;
            publier(*vue);
        }
        return Abonnement([this, id = vue->id] { fermerVue(id); });
    });
}

// Gives the writes still to be applied over a result, in queue order. For a write confirmed at 10,
// a result read at 10 or 12 already has it and it is skipped; over one read at 9 it is applied,
// flagged as confirmed. Over the copy, confirmed writes are skipped whatever their time.
// Unconfirmed ones are kept in both cases.
std::vector<EcouteDocuments::AAppliquer> EcouteDocuments::aAppliquer(const std::optional<Horodatage>& lecture,
                                                                     bool local) const
{
    std::vector<AAppliquer> ecritures;
    for (const EnAttente& a : m_enAttente) {
        // A confirmed write is in the copy, and in a result read after it.
        if (a.validation && (local || (lecture && *a.validation <= *lecture))) {
            continue;
        }
        ecritures.push_back({a.validation.has_value(), a.ecritures});
    }
    return ecritures;
}

// An unconfirmed write can bring into a query a document the result does not hold. Its stored
// fields are needed to apply the write, so its path is read from the copy too. With documents
// null, the result is not known yet and every covered path is given. A path written twice may
// appear twice.
std::vector<QString> EcouteDocuments::cheminsHorsResultat(const std::vector<AAppliquer>& ecritures,
                                                          const Documents* documents,
                                                          const RequeteCloud& requete)
{
    std::vector<QString> chemins;
    for (const AAppliquer& a : ecritures) {
        if (a.confirmee) {
            continue;
        }
        for (const EcritureCloud& e : a.ecritures) {
            if (requete.couvre(e.chemin) && (!documents || !documents->contains(e.chemin))) {
                chemins.push_back(e.chemin);
            }
        }
    }
    return chemins;
}

// Applies the writes to documents in place and gives the paths whose state is not yet the
// backend's. Each write starts from the result of the one before, so the queue's order matters.
std::set<QString> EcouteDocuments::appliquerEnAttente(Documents& documents,
                                                      const std::vector<AAppliquer>& ecritures,
                                                      const RequeteCloud* requete,
                                                      const Lus* lus)
{
    std::set<QString> enAttente;
    for (const AAppliquer& a : ecritures) {
        for (const EcritureCloud& e : a.ecritures) {
            auto it = documents.find(e.chemin);
            if (it == documents.end()) {
                // A path outside the result is added just for an unconfirmed write that the query
                // covers, and when the copy was read. Otherwise there is no base to apply it to,
                // or the backend has already decided that the document is not in the result.
                if (!lus || a.confirmee || !requete || !requete->couvre(e.chemin)) {
                    continue;
                }
                const auto tenu = lus->find(e.chemin);
                // A path unknown to the copy and a document known to be absent both start from no
                // fields.
                const bool connu = tenu != lus->end() && tenu->second;
                it = documents.emplace(e.chemin, connu ? tenu->second->champs : std::nullopt).first;
            }
            std::optional<Carte> apres = appliquerLocalement(it->second, e);
            // A confirmed write that changes nothing here is already in the backend's result: the
            // backend sends nothing for it.
            if (!a.confirmee || apres != it->second) {
                enAttente.insert(e.chemin);
            }
            it->second = std::move(apres);
        }
    }
    return enAttente;
}

void EcouteDocuments::publier(Vue& vue)
{
    // Until the copy's queue is loaded nothing is shown from it: every listener is published then.
    if (m_copie && !m_fileChargee) {
        return;
    }
    Photo photo;
    // Without a copy this stays false, even offline: the last backend result is what remains to
    // show.
    photo.local = m_copie && (vue.horsLigne || !m_enLigne);
    if (!photo.local && !vue.lecture) {
        return;
    }
    photo.avecCopie = static_cast<bool>(m_copie);
    photo.depuisCache = vue.horsLigne || photo.local;
    // The backend's result (or the local copy's) with the writes it does not include yet.
    if (!photo.local) {
        for (const auto& [chemin, champs] : vue.serveur) {
            photo.documents.emplace(chemin, champs);
        }
        // After a current result, a listened document missing from it is absent. The empty entry
        // says so, and publierPhoto needs the key to exist.
        if (vue.document && !photo.documents.contains(vue.document->chemin())) {
            photo.documents.emplace(vue.document->chemin(), std::nullopt);
        }
    }
    photo.ecritures = aAppliquer(vue.lecture, photo.local);
    if (!m_copie) {
        // Without a copy the listener is called before publier returns; with one, after the read.
        publierPhoto(vue, std::move(photo), nullptr);
        return;
    }
    if (photo.local && vue.document) {
        photo.aLire.push_back(vue.document->chemin());
    }
    if (vue.requete) {
        const std::vector<QString> hors =
            cheminsHorsResultat(photo.ecritures, photo.local ? nullptr : &photo.documents, *vue.requete);
        photo.aLire.insert(photo.aLire.end(), hors.begin(), hors.end());
        if (photo.local) {
            photo.candidatsDe = vue.requete;
        }
    }
    lancerDetache(publierDepuisCopie(vue.id, std::move(photo)));
}

// Every publication with a copy reads it, even for nothing: its answer comes after those asked before.
QCoro::Task<> EcouteDocuments::publierDepuisCopie(quint64 id, Photo photo)
{
    const std::shared_ptr<bool> vivant = m_vivant;
    const quint64 generation = m_generation;
    // The copy must outlive its reads, and m_copie may be replaced during this one: this reference
    // keeps it.
    const std::shared_ptr<CopieLocale> copie = m_copie;
    QCoro::Task<CopieLocale::Lecture> tache =
        copie->lire(photo.aLire, photo.candidatsDe, m_client.racineNoms());
    CopieLocale::Lecture lecture;
    std::exception_ptr echec;
    try {
        lecture = co_await tache;
    } catch (...) {
        echec = std::current_exception();
    }
    // vivant comes first, since m_generation belongs to an object that may be gone. A photo from
    // another generation is dropped without a word to the listener.
    if (!*vivant || generation != m_generation) {
        co_return;
    }
    // Looked up again by id: the listener may have closed during the read.
    const auto it = m_vues.find(id);
    if (it == m_vues.end()) {
        co_return;
    }
    if (echec) {
        echouer(id, echec);
        co_return;
    }
    // Holds the view while its listener runs, in case it closes itself from there.
    const std::shared_ptr<Vue> vue = it->second;
    publierPhoto(*vue, std::move(photo), &lecture);
}

// Builds the result, compares it with the last one and calls the listener. lecture is null when
// there is no copy; photo.local is then false, so the branches that read it are not taken.
void EcouteDocuments::publierPhoto(Vue& vue, Photo photo, CopieLocale::Lecture* lecture)
{
    Documents documents = std::move(photo.documents);
    if (photo.local && vue.document) {
        const std::optional<CopieLocale::DocumentLocal>& tenu = lecture->documents[vue.document->chemin()];
        documents.emplace(vue.document->chemin(), tenu ? tenu->champs : std::nullopt);
    } else if (photo.local) {
        for (CopieLocale::DocumentLocal& d : lecture->candidats) {
            documents.emplace(d.chemin, std::move(d.champs));
        }
    }
    const std::set<QString> enAttente =
        appliquerEnAttente(documents, photo.ecritures, vue.requete ? &*vue.requete : nullptr,
                           lecture ? &lecture->documents : nullptr);
    MetadonneesInstantane meta{photo.depuisCache, !enAttente.empty()};
    if (vue.document) {
        const auto& champs = documents.at(vue.document->chemin());
        InstantaneDocument doc(*vue.document, champs.has_value(), champs.value_or(Carte()), meta);
        // Before the first publication publies is empty: aPublie is tested first so that front()
        // is not reached.
        const bool change = !vue.aPublie || !(vue.metaPubliee == meta) ||
                            vue.publies.front().existe() != doc.existe() ||
                            !(vue.publies.front().donnees() == doc.donnees());
        if (change) {
            vue.aPublie = true;
            vue.metaPubliee = meta;
            vue.publies = {doc};
            vue.surDocument(doc);
        }
        return;
    }
    std::vector<InstantaneDocument> liste;
    for (const auto& [chemin, champs] : documents) {
        if (champs) {
            liste.emplace_back(RefDocument(chemin), true, *champs,
                               MetadonneesInstantane{meta.depuisCache, enAttente.contains(chemin)});
        }
    }
    const RequeteCloud& requete = *vue.requete;
    if (photo.avecCopie) {
        // Candidates and documents added by pending writes may not answer the query, so it is
        // evaluated over the whole list. Without a copy the backend's choice of documents stands,
        // and pending writes change just their fields and order.
        liste = requete.evaluer(std::move(liste), m_client.racineNoms());
        // Counted again on what is left: a pending write to a document outside the final list does
        // not mark the result.
        meta.ecrituresEnAttente = std::any_of(liste.begin(), liste.end(), [](const InstantaneDocument& d) {
            return d.metadonnees().ecrituresEnAttente;
        });
    } else {
        std::sort(liste.begin(), liste.end(),
                  [&requete](const InstantaneDocument& a, const InstantaneDocument& b) {
                      return requete.comparer(a.chemin(), a.donnees(), b.chemin(), b.donnees()) < 0;
                  });
    }
    InstantaneRequete instantane{liste, {}, meta};
    const auto indexDans = [](const std::vector<InstantaneDocument>& l, const QString& chemin) {
        for (size_t i = 0; i < l.size(); ++i) {
            if (l[i].chemin() == chemin) {
                return static_cast<int>(i);
            }
        }
        return -1;
    };
    // Positions refer to the whole old and new lists, not to a list changed step by step. From [a,
    // b] to [b, c]: a is Supprime (0, -1), b is Modifie (1, 0) because it moved, c is Ajoute (-1,
    // 1).
    for (size_t i = 0; i < vue.publies.size(); ++i) {
        if (indexDans(liste, vue.publies[i].chemin()) < 0) {
            instantane.changements.push_back(
                {ChangementDocument::Genre::Supprime, vue.publies[i], static_cast<int>(i), -1});
        }
    }
    for (size_t i = 0; i < liste.size(); ++i) {
        const int ancien = indexDans(vue.publies, liste[i].chemin());
        if (ancien < 0) {
            instantane.changements.push_back(
                {ChangementDocument::Genre::Ajoute, liste[i], -1, static_cast<int>(i)});
        } else if (!(vue.publies[ancien].donnees() == liste[i].donnees()) ||
                   !(vue.publies[ancien].metadonnees() == liste[i].metadonnees()) ||
                   ancien != static_cast<int>(i)) {
            instantane.changements.push_back(
                {ChangementDocument::Genre::Modifie, liste[i], ancien, static_cast<int>(i)});
        }
    }
    // A first result is published even when empty, so the listener learns that there is nothing.
    if (vue.aPublie && instantane.changements.empty() && vue.metaPubliee == meta) {
        return;
    }
    // Stored before the call: a publication started from inside the listener is compared with this
    // one.
    vue.aPublie = true;
    vue.metaPubliee = meta;
    vue.publies = liste;
    vue.surRequete(instantane);
}

void EcouteDocuments::changerUtilisateur(const QString& uid)
{
    m_canal->renouvelerSession();
    ouvrirCopie(uid);
}

void EcouteDocuments::definirEnLigne(bool enLigne)
{
    if (enLigne == m_enLigne) {
        return;
    }
    m_enLigne = enLigne;
    if (!enLigne) {
        m_reessai->stop();
        // Coming back online does not clear the flag here: each view keeps answering from the
        // cache until its own next current result.
        for (auto& [cle, v] : m_vues) {
            v->horsLigne = true;
        }
    }
    m_canal->definirActif(enLigne);
    publierTout();
    lancerEnvoi();
}

void EcouteDocuments::publierTout()
{
    // Listeners called along the way may open or close views, which would disturb a loop over
    // m_vues itself.
    std::vector<std::shared_ptr<Vue>> vues;
    for (const auto& [cle, v] : m_vues) {
        vues.push_back(v);
    }
    for (const auto& v : vues) {
        publier(*v);
    }
}

// Confirmed writes that every listener has seen in the backend's result are no longer needed.
void EcouteDocuments::oublierConfirmees()
{
    std::erase_if(m_enAttente, [this](const EnAttente& a) {
        if (!a.validation) {
            return false;
        }
        // With views read at 12 and 9, a write confirmed at 10 stays for the second one. With no
        // view at all it is forgotten at once.
        for (const auto& [cle, v] : m_vues) {
            // With a copy, a listener answered from it reads confirmed writes there.
            if (m_copie && v->horsLigne) {
                continue;
            }
            // A view without a first result holds the write back too: that result may have been
            // read before the confirmation.
            if (!v->lecture || *v->lecture < *a.validation) {
                return false;
            }
        }
        return true;
    });
}

// Reads the copy together with the writes to apply over it. The read is repeated until one has
// started with the queue loaded and ended with the same copy and generation; otherwise the two
// parts might not belong together. Throws when there is no copy or the object is destroyed
// meanwhile.
QCoro::Task<EcouteDocuments::LectureLocale> EcouteDocuments::lireCopie(std::vector<QString> chemins,
                                                                       std::optional<RequeteCloud> requete)
{
    const std::shared_ptr<bool> vivant = m_vivant;
    while (true) {
        if (!m_copie) {
            throw lectureInterrompue();
        }
        const std::shared_ptr<CopieLocale> copie = m_copie;
        const quint64 generation = m_generation;
        const bool chargee = m_fileChargee;
        // The queue as it is now goes with the copy as the read finds it: what is confirmed later is
        // sent to the copy after the read.
        LectureLocale lue;
        lue.ecritures = aAppliquer(std::nullopt, true);
        // A copy, since another turn of the loop may need chemins again.
        std::vector<QString> aLire = chemins;
        if (requete) {
            const std::vector<QString> hors = cheminsHorsResultat(lue.ecritures, nullptr, *requete);
            aLire.insert(aLire.end(), hors.begin(), hors.end());
        }
        QCoro::Task<CopieLocale::Lecture> tache =
            copie->lire(std::move(aLire), requete, m_client.racineNoms());
        lue.lecture = co_await tache;
        if (!*vivant) {
            throw lectureInterrompue();
        }
        if (chargee && generation == m_generation && copie == m_copie) {
            co_return lue;
        }
    }
}

// Gives nothing when the copy does not know the document and no write is pending on it. A document
// known to be absent still gives a snapshot, one that does not exist. The parameter is taken by
// value because the coroutine uses it after the await.
QCoro::Task<std::optional<InstantaneDocument>> EcouteDocuments::lireLocal(RefDocument document)
{
    std::vector<QString> chemins{document.chemin()};
    QCoro::Task<LectureLocale> tache = lireCopie(std::move(chemins), std::nullopt);
    LectureLocale lue = co_await tache;
    const std::optional<CopieLocale::DocumentLocal>& tenu = lue.lecture.documents[document.chemin()];
    Documents documents;
    documents.emplace(document.chemin(), tenu ? tenu->champs : std::nullopt);
    // The document already has its entry, so neither the query nor the copy's documents are needed
    // to find a base.
    const std::set<QString> enAttente = appliquerEnAttente(documents, lue.ecritures, nullptr, nullptr);
    if (!tenu && enAttente.empty()) {
        co_return std::nullopt;
    }
    const std::optional<Carte>& champs = documents.at(document.chemin());
    co_return InstantaneDocument(document, champs.has_value(), champs.value_or(Carte()),
                                 {true, !enAttente.empty()});
}

QCoro::Task<InstantaneRequete> EcouteDocuments::lireLocal(RequeteCloud requete)
{
    QCoro::Task<LectureLocale> tache = lireCopie({}, requete);
    LectureLocale lue = co_await tache;
    Documents documents;
    for (CopieLocale::DocumentLocal& d : lue.lecture.candidats) {
        documents.emplace(d.chemin, std::move(d.champs));
    }
    const std::set<QString> enAttente =
        appliquerEnAttente(documents, lue.ecritures, &requete, &lue.lecture.documents);
    std::vector<InstantaneDocument> liste;
    for (const auto& [chemin, champs] : documents) {
        if (champs) {
            liste.emplace_back(RefDocument(chemin), true, *champs,
                               MetadonneesInstantane{true, enAttente.contains(chemin)});
        }
    }
    InstantaneRequete resultat;
    resultat.documents = requete.evaluer(std::move(liste), m_client.racineNoms());
    // A single read has no earlier result to compare with, so every document is Ajoute.
    for (size_t i = 0; i < resultat.documents.size(); ++i) {
        resultat.changements.push_back(
            {ChangementDocument::Genre::Ajoute, resultat.documents[i], -1, static_cast<int>(i)});
    }
    resultat.metadonnees = {true, !enAttente.empty()};
    co_return resultat;
}

void EcouteDocuments::enregistrerLus(const std::vector<DocumentDistant>& documents,
                                     const std::vector<QString>& absents)
{
    if (!m_copie) {
        return;
    }
    std::vector<CopieLocale::DocumentLocal> lus;
    for (const DocumentDistant& d : documents) {
        lus.push_back({d.chemin, d.champs, d.modification});
    }
    for (const QString& chemin : absents) {
        // Empty fields record that the document is known to be absent, which differs from a path
        // the copy has never heard of.
        lus.push_back({chemin, std::nullopt, std::nullopt});
    }
    m_copie->enregistrer(std::move(lus));
    evincer();
}

// Documents received for a result that will not come (a drop, a closed listener) are still versions
// the backend gave.
void EcouteDocuments::enregistrerRecus(Vue& vue)
{
    auto recus = std::exchange(vue.recus, {});
    if (m_copie && !recus.empty()) {
        m_copie->enregistrer(std::move(recus));
    }
}

void EcouteDocuments::evincer()
{
    if (!m_copie) {
        return;
    }
    // A size already over the limit evicts at once. Otherwise the size is checked again after the
    // work sent so far.
    if (m_copie->taille() > m_tailleMaxCopie) {
        evincerNonProteges();
        return;
    }
    // One check runs at a time. Three calls during it leave a single mark, and so lead to one more
    // check.
    if (m_tailleEnVerification) {
        m_tailleAVerifier = true;
        return;
    }
    // Set before the launch, because the coroutine is what clears it.
    m_tailleEnVerification = true;
    lancerDetache(evincerApresEcritures());
}

QCoro::Task<> EcouteDocuments::evincerApresEcritures()
{
    const std::shared_ptr<bool> vivant = m_vivant;
    const std::shared_ptr<CopieLocale> copie = m_copie;
    bool depasse = false;
    try {
        QCoro::Task<bool> verification = copie->depasseLaLimite();
        depasse = co_await std::move(verification);
    } catch (...) {
        // An unreadable copy: its reads report it.
    }
    if (!*vivant) {
        co_return;
    }
    m_tailleEnVerification = false;
    // The mark concerned the former copy and goes with it.
    if (copie != m_copie) {
        m_tailleAVerifier = false;
        co_return;
    }
    if (depasse) {
        m_tailleAVerifier = false;
        evincerNonProteges();
    } else if (std::exchange(m_tailleAVerifier, false)) {
        evincer();
    }
}

// Documents listened to or waiting to be sent stay.
void EcouteDocuments::evincerNonProteges()
{
    std::set<QString> proteges;
    for (const auto& [cle, v] : m_vues) {
        if (v->document) {
            proteges.insert(v->document->chemin());
        }
        for (const auto& [chemin, champs] : v->serveur) {
            proteges.insert(chemin);
        }
        for (const InstantaneDocument& d : v->publies) {
            proteges.insert(d.chemin());
        }
    }
    for (const EnAttente& a : m_enAttente) {
        for (const EcritureCloud& e : a.ecritures) {
            proteges.insert(e.chemin);
        }
    }
    m_copie->evincer(std::move(proteges));
}

// Shows the writes to the listeners at once, sends them, then either stamps them with their
// confirmation time or takes them back and rethrows the error. They are held in m_enAttente,
// without going through the copy's own queue.
QCoro::Task<> EcouteDocuments::ecrireDirectement(std::vector<EcritureCloud> ecritures)
{
    const quint64 id = m_suivant++;
    EnAttente nouvelle;
    nouvelle.id = id;
    // Copied, since the originals are moved into the request below.
    nouvelle.ecritures = ecritures;
    m_enAttente.push_back(std::move(nouvelle));
    publierTout();
    std::exception_ptr echec;
    try {
        const Horodatage validation = co_await m_client.valider(std::move(ecritures));
        // Found by id after the await: the queue may have changed meanwhile, so a reference kept
        // from before could be stale.
        for (EnAttente& a : m_enAttente) {
            if (a.id == id) {
                // The write stays in the queue once confirmed; otherwise listeners whose result is
                // older would fall back to the former fields until the next one.
                a.validation = validation;
            }
        }
        publierTout();
    } catch (...) {
        echec = std::current_exception();
        // Without these writes, the next publication shows the listeners the state from before
        // them.
        std::erase_if(m_enAttente, [id](const EnAttente& a) { return a.id == id; });
        publierTout();
    }
    // Lets the write go now if no view still needs it, for instance when nothing is listened to.
    oublierConfirmees();
    if (echec) {
        std::rethrow_exception(echec);
    }
}
