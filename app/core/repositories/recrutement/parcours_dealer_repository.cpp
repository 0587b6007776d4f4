#include "app/core/repositories/recrutement/parcours_dealer_repository.h"

#include "app/core/utils/texte/youtube_utils.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/repositories/reseau/flux_conversion.h"
#include "platform/cloud/base_documents.h"
#include "platform/values/erreur.h"

namespace
{
const QString cheminParcours = QStringLiteral("config/parcours_dealer");
} // namespace

ParcoursDealerRepository::ParcoursDealerRepository(BaseDocuments& documents)
    : m_documents(documents)
{
}

Flux<std::optional<Carte>> ParcoursDealerRepository::ecouterParcours() const
{
    return convertirFlux(m_documents.ecouter(m_documents.document(cheminParcours)),
                         [](const InstantaneDocument& doc) -> std::optional<Carte> {
                             if (!doc.existe())
                                 return std::nullopt;
                             return doc.donnees();
                         });
}

QCoro::Task<> ParcoursDealerRepository::fusionnerParcours(Carte champs)
{
    QCoro::Task<> ecriture = m_documents.fusionner(m_documents.document(cheminParcours), std::move(champs));
    co_await std::move(ecriture);
}

QCoro::Task<std::optional<double>> ParcoursDealerRepository::lireSeuilReussite()
{
    const InstantaneDocument doc = co_await m_documents.lire(m_documents.document(cheminParcours));
    const Valeur seuil = doc.champ(QStringLiteral("seuil_reussite"));
    if (!seuil.estNombre())
        co_return std::nullopt;
    co_return seuil.versReel();
}

Flux<std::optional<QString>> ParcoursDealerRepository::ecouterMessageAccueilPreselectionne() const
{
    return convertirFlux(m_documents.ecouter(m_documents.document(cheminParcours)),
                         [](const InstantaneDocument& doc) -> std::optional<QString> {
                             const Valeur message =
                                 doc.champ(QStringLiteral("message_accueil_preselectionne"));
                             if (!message.estTexte())
                                 return std::nullopt;
                             return message.versTexte();
                         });
}

QCoro::Task<> ParcoursDealerRepository::definirMessageAccueilPreselectionne(QString message)
{
    Carte champs;
    champs.inserer(QStringLiteral("message_accueil_preselectionne"), message);
    co_await fusionnerParcours(std::move(champs));
}

Flux<VideoPreselectionne> ParcoursDealerRepository::ecouterVideoPreselectionne() const
{
    return _ecouterVideo(QStringLiteral("video_preselectionne"));
}

Flux<VideoPreselectionne> ParcoursDealerRepository::ecouterVideoDealer() const
{
    return _ecouterVideo(QStringLiteral("video_dealer"));
}

QCoro::Task<> ParcoursDealerRepository::definirVideoPreselectionne(bool actif, QString texte, QString videoId)
{
    QCoro::Task<> ecriture = _definirVideo(QStringLiteral("video_preselectionne"), actif, texte, videoId);
    co_await std::move(ecriture);
}

QCoro::Task<> ParcoursDealerRepository::definirVideoDealer(bool actif, QString texte, QString videoId)
{
    QCoro::Task<> ecriture = _definirVideo(QStringLiteral("video_dealer"), actif, texte, videoId);
    co_await std::move(ecriture);
}

Flux<VideoPreselectionne> ParcoursDealerRepository::_ecouterVideo(const QString& champ) const
{
    return convertirFlux(m_documents.ecouter(m_documents.document(cheminParcours)),
                         [champ](const InstantaneDocument& doc) {
                             return VideoPreselectionne::depuisDonnee(doc.champ(champ));
                         });
}

QCoro::Task<>
ParcoursDealerRepository::_definirVideo(QString champ, bool actif, QString texte, QString videoId)
{
    const QString identifiant = videoId.trimmed();
    if (!identifiant.isEmpty() && !estIdYoutubeValide(identifiant))
        throw Erreur(QStringLiteral("Identifiant YouTube invalide."));
    if (actif && identifiant.isEmpty())
        throw Erreur(QStringLiteral("Une vidéo active doit avoir un identifiant."));
    Carte video;
    video.inserer(QStringLiteral("video_id"), identifiant);
    video.inserer(QStringLiteral("texte"), texte.trimmed());
    video.inserer(QStringLiteral("actif"), actif);
    video.inserer(QStringLiteral("appareil_id"), AppareilIdService::identifiantOuInconnu());
    video.inserer(QStringLiteral("modif_timestamp"), Sentinelle::heureServeur());
    Carte champs;
    champs.inserer(champ, std::move(video));
    co_await fusionnerParcours(std::move(champs));
}
