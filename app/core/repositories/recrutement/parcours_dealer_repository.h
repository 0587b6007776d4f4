#pragma once

#include <optional>

#include <QCoroTask>
#include <QString>

#include "app/core/models/video_preselectionne.h"
#include "platform/state/flux.h"
#include "platform/values/valeur.h"

class BaseDocuments;

// The recruitment path settings, config/parcours_dealer. Every write merges its own fields; backend
// failures reach the caller unchanged. The document database must outlive the repository.
class ParcoursDealerRepository final
{
public:
    explicit ParcoursDealerRepository(BaseDocuments& documents);

    // The whole document at each change, none while it does not exist.
    Flux<std::optional<Carte>> ecouterParcours() const;
    // Merge write of these fields.
    QCoro::Task<> fusionnerParcours(Carte champs);
    // One read of `seuil_reussite`; none when the document or the number is absent.
    QCoro::Task<std::optional<double>> lireSeuilReussite();

    // The welcome message at each change of the document; none when the document or field is absent.
    Flux<std::optional<QString>> ecouterMessageAccueilPreselectionne() const;
    QCoro::Task<> definirMessageAccueilPreselectionne(QString message);

    // The two welcome videos at each change of the document (empty, inactive when absent).
    Flux<VideoPreselectionne> ecouterVideoPreselectionne() const;
    Flux<VideoPreselectionne> ecouterVideoDealer() const;
    // Refuse (Erreur) an identifier that is not a valid one, and an active video without one.
    QCoro::Task<> definirVideoPreselectionne(bool actif, QString texte, QString videoId);
    QCoro::Task<> definirVideoDealer(bool actif, QString texte, QString videoId);

private:
    Flux<VideoPreselectionne> _ecouterVideo(const QString& champ) const;
    QCoro::Task<> _definirVideo(QString champ, bool actif, QString texte, QString videoId);

    BaseDocuments& m_documents;
};
