#pragma once

#include <functional>

#include <QFrame>

#include "app/core/models/video_preselectionne.h"
#include "platform/state/flux.h"

class Conteneur;
class ParcoursDealerRepository;
class QLabel;
class QToolButton;

// The welcome-video card ("carteVideoBienvenue"): hidden until its stream delivers a video that is
// `affichable`; then a closed expandable card "Message vidéo de bienvenue" ("ouvrirVideoBienvenue") whose
// content holds the accompanying text when not blank ("texteVideoBienvenue") and the button "Regarder la
// vidéo" ("regarderVideo"). The stream is taken once, from the repository of
// parcoursDealerRepositoryProvider, and held while the card lives.
class CarteVideoBienvenue final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CarteVideoBienvenue)

public:
    using SourceVideo = std::function<Flux<VideoPreselectionne>(ParcoursDealerRepository&)>;

    CarteVideoBienvenue(Conteneur& conteneur, SourceVideo source, QWidget* parent = nullptr);

private:
    void afficher(const VideoPreselectionne& video);
    void _ouvrirVideo();

    QToolButton* m_entete = nullptr;
    QWidget* m_contenu = nullptr;
    QLabel* m_texte = nullptr;
    VideoPreselectionne m_video;
    Abonnement m_abonnement;
};
