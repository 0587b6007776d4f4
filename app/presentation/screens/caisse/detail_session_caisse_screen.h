#pragma once

#include <optional>

#include <QPointer>
#include <QString>

#include "app/data/models/caisse/app_session_caisse.h"
#include "platform/state/vue_observatrice.h"

template <typename T> class ModeleListe;
class QLabel;
class QVBoxLayout;

// One closed cash session ("Détail de la session"): its card ("carteSession") and its money movements,
// most recent first ("listeMouvements", one "ligneMouvement" each; "Aucun mouvement." when none).
class DetailSessionCaisseScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DetailSessionCaisseScreen)

public:
    DetailSessionCaisseScreen(Conteneur& conteneur, AppSessionCaisse session, QWidget* parent = nullptr);
    ~DetailSessionCaisseScreen() override;

private:
    void construire(Lecteur& l);
    QWidget* carteSession(Nombre seuil, bool voirAttendu, QWidget* parent) const;
    void afficherMouvements();

    AppSessionCaisse m_session;
    std::optional<QString> m_boutiqueSuivie;
    QVBoxLayout* m_zoneCorps = nullptr;
    QPointer<QWidget> m_corps;
    QPointer<QWidget> m_carte;
    QVBoxLayout* m_colonneCorps = nullptr;
    QPointer<ModeleListe<AppMouvementFinancierSession>> m_modele;
    QPointer<QWidget> m_indicateur;
    QPointer<QLabel> m_aucun;
    QPointer<QWidget> m_liste;
};
