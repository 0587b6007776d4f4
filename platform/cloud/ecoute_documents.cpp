#include "platform/cloud/ecoute_documents.h"

#include "platform/cloud/application_locale.h"
#include "platform/cloud/canal_ecoute_cloud.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/cloud/options_cloud.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

using Json = nlohmann::ordered_json;

struct EcouteDocuments::Vue {
    quint64 id = 0;
    int cible = 0;
    std::optional<RefDocument> document;
    std::optional<RequeteCloud> requete;
    std::map<QString, Carte> serveur;  // the backend's result, by path
    std::optional<Horodatage> lecture; // current as of; none before the first result
    bool coupee = false;               // dropped: the next result replaces the held one
    bool horsLigne = false;
    bool aPublie = false;
    std::vector<InstantaneDocument> publies;
    MetadonneesInstantane metaPubliee;
    std::function<void(const InstantaneDocument&)> surDocument;
    std::function<void(const InstantaneRequete&)> surRequete;
    std::function<void(std::exception_ptr)> surErreur;
};

EcouteDocuments::EcouteDocuments(const OptionsCloud& options, ClientDocumentsRest& client, ClientDocumentsRest::FournisseurJeton jeton)
    : m_client(client)
{
    QUrl url = options.urlBackend;
    url.setScheme(url.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
    url.setPath(QStringLiteral("/ecoute/v1/") + client.racineNoms());
    m_canal = std::make_unique<CanalEcouteCloud>(url, client.racineNoms(), std::move(jeton));
}

EcouteDocuments::~EcouteDocuments() = default;

std::shared_ptr<EcouteDocuments::Vue> EcouteDocuments::ouvrirVue(std::optional<RefDocument> document, std::optional<RequeteCloud> requete)
{
    auto vue = std::make_shared<Vue>();
    vue->id = m_suivant++;
    vue->document = std::move(document);
    vue->requete = std::move(requete);
    m_vues.emplace(vue->id, vue);
    std::weak_ptr<Vue> faible = vue;
    CanalEcouteCloud::Cible cible;
    cible.changement = [faible](const QString& chemin, const std::optional<Carte>& champs) {
        if (auto v = faible.lock()) {
            if (v->coupee) {
                v->serveur.clear();
                v->coupee = false;
            }
            if (champs) {
                v->serveur.insert_or_assign(chemin, *champs);
            } else {
                v->serveur.erase(chemin);
            }
        }
    };
    cible.courant = [this, faible](const Horodatage& lecture) {
        if (auto v = faible.lock()) {
            if (v->coupee) {
                v->serveur.clear();
                v->coupee = false;
            }
            v->lecture = lecture;
            v->horsLigne = false;
            publier(*v);
            oublierConfirmees();
        }
    };
    cible.coupure = [this, faible](const ErreurCloud&) {
        if (auto v = faible.lock()) {
            v->coupee = true;
            v->horsLigne = true;
            if (v->lecture) {
                publier(*v);
            }
        }
    };
    cible.echec = [this, faible](const ErreurCloud& erreur) {
        if (auto v = faible.lock()) {
            v->cible = 0;
            const auto rappel = v->surErreur;
            fermerVue(v->id);
            rappel(std::make_exception_ptr(erreur));
        }
    };
    Json ajout;
    if (vue->document) {
        ajout["document"] = (m_client.racineNoms() + QLatin1Char('/') + vue->document->chemin()).toStdString();
    } else {
        const QString parent = vue->requete->cheminParent();
        ajout["parent"] = (parent.isEmpty() ? m_client.racineNoms() : m_client.racineNoms() + QLatin1Char('/') + parent).toStdString();
        ajout["structuredQuery"] = vue->requete->versStructuredQuery(m_client.racineNoms());
    }
    vue->cible = m_canal->ajouter(std::move(ajout), std::move(cible));
    return vue;
}

void EcouteDocuments::fermerVue(quint64 id)
{
    const auto it = m_vues.find(id);
    if (it == m_vues.end()) {
        return;
    }
    if (it->second->cible != 0) {
        m_canal->retirer(it->second->cible);
    }
    m_vues.erase(it);
}

Flux<InstantaneDocument> EcouteDocuments::ecouter(const RefDocument& document)
{
    return Flux<InstantaneDocument>([this, document](Flux<InstantaneDocument>::Observateur o) {
        auto vue = ouvrirVue(document, std::nullopt);
        vue->surDocument = o.valeur;
        vue->surErreur = o.erreur;
        return Abonnement([this, id = vue->id] { fermerVue(id); });
    });
}

Flux<InstantaneRequete> EcouteDocuments::ecouter(const RequeteCloud& requete)
{
    return Flux<InstantaneRequete>([this, requete](Flux<InstantaneRequete>::Observateur o) {
        auto vue = ouvrirVue(std::nullopt, requete);
        vue->surRequete = o.valeur;
        vue->surErreur = o.erreur;
        return Abonnement([this, id = vue->id] { fermerVue(id); });
    });
}

void EcouteDocuments::publier(Vue& vue)
{
    if (!vue.lecture) {
        return;
    }
    // The backend's result with the writes it does not include yet.
    std::map<QString, std::optional<Carte>> documents;
    for (const auto& [chemin, champs] : vue.serveur) {
        documents.emplace(chemin, champs);
    }
    if (vue.document && !documents.contains(vue.document->chemin())) {
        documents.emplace(vue.document->chemin(), std::nullopt);
    }
    std::map<QString, bool> enAttente;
    for (const EnAttente& a : m_enAttente) {
        if (a.validation && *a.validation <= *vue.lecture) {
            continue;
        }
        for (const EcritureCloud& e : a.ecritures) {
            const auto it = documents.find(e.chemin);
            if (it != documents.end()) {
                std::optional<Carte> apres = appliquerLocalement(it->second, e);
                // A confirmed write that changes nothing here is already in the backend's result: the
                // backend sends nothing for it.
                if (!a.validation || apres != it->second) {
                    enAttente[e.chemin] = true;
                }
                it->second = std::move(apres);
            }
        }
    }
    MetadonneesInstantane meta{vue.horsLigne, !enAttente.empty()};
    if (vue.document) {
        const auto& champs = documents.at(vue.document->chemin());
        InstantaneDocument doc(*vue.document, champs.has_value(), champs.value_or(Carte()), meta);
        const bool change = !vue.aPublie || !(vue.metaPubliee == meta) || vue.publies.front().existe() != doc.existe()
            || !(vue.publies.front().donnees() == doc.donnees());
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
            liste.emplace_back(RefDocument(chemin), true, *champs, MetadonneesInstantane{vue.horsLigne, enAttente.contains(chemin)});
        }
    }
    const RequeteCloud& requete = *vue.requete;
    std::sort(liste.begin(), liste.end(), [&requete](const InstantaneDocument& a, const InstantaneDocument& b) {
        return requete.comparer(a.chemin(), a.donnees(), b.chemin(), b.donnees()) < 0;
    });
    InstantaneRequete instantane{liste, {}, meta};
    const auto indexDans = [](const std::vector<InstantaneDocument>& l, const QString& chemin) {
        for (size_t i = 0; i < l.size(); ++i) {
            if (l[i].chemin() == chemin) {
                return static_cast<int>(i);
            }
        }
        return -1;
    };
    for (size_t i = 0; i < vue.publies.size(); ++i) {
        if (indexDans(liste, vue.publies[i].chemin()) < 0) {
            instantane.changements.push_back({ChangementDocument::Genre::Supprime, vue.publies[i], static_cast<int>(i), -1});
        }
    }
    for (size_t i = 0; i < liste.size(); ++i) {
        const int ancien = indexDans(vue.publies, liste[i].chemin());
        if (ancien < 0) {
            instantane.changements.push_back({ChangementDocument::Genre::Ajoute, liste[i], -1, static_cast<int>(i)});
        } else if (!(vue.publies[ancien].donnees() == liste[i].donnees())
            || !(vue.publies[ancien].metadonnees() == liste[i].metadonnees()) || ancien != static_cast<int>(i)) {
            instantane.changements.push_back({ChangementDocument::Genre::Modifie, liste[i], ancien, static_cast<int>(i)});
        }
    }
    if (vue.aPublie && instantane.changements.empty() && vue.metaPubliee == meta) {
        return;
    }
    vue.aPublie = true;
    vue.metaPubliee = meta;
    vue.publies = liste;
    vue.surRequete(instantane);
}

void EcouteDocuments::changerUtilisateur()
{
    m_canal->renouvelerSession();
}

void EcouteDocuments::publierTout()
{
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
        for (const auto& [cle, v] : m_vues) {
            if (!v->lecture || *v->lecture < *a.validation) {
                return false;
            }
        }
        return true;
    });
}

QCoro::Task<> EcouteDocuments::ecrire(std::vector<EcritureCloud> ecritures)
{
    const quint64 id = m_suivant++;
    EnAttente nouvelle;
    nouvelle.id = id;
    nouvelle.ecritures = ecritures;
    m_enAttente.push_back(std::move(nouvelle));
    publierTout();
    std::exception_ptr echec;
    try {
        const Horodatage validation = co_await m_client.valider(std::move(ecritures));
        for (EnAttente& a : m_enAttente) {
            if (a.id == id) {
                a.validation = validation;
            }
        }
        publierTout();
    } catch (...) {
        echec = std::current_exception();
        std::erase_if(m_enAttente, [id](const EnAttente& a) { return a.id == id; });
        publierTout();
    }
    oublierConfirmees();
    if (echec) {
        std::rethrow_exception(echec);
    }
}
