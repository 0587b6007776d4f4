#pragma once

#include <optional>

#include <QCoroTask>

#include "platform/state/vue_observatrice.h"

class AppTextField;
class BoutonOuProgression;
class QLabel;
class QStackedWidget;

// The owner's reset of the active shop, in three steps: the warning ("etapeAvertissement", buttons
// "boutonExporter" and "boutonComprendre"), the re-authentication ("etapeReauthentification",
// "champMotDePasse", "boutonReauthentifier") and the final confirmation ("etapeConfirmation",
// "texteConfirmation", "champNomBoutique", "boutonReinitialiser"), which calls reinitialiserBoutique.
// Without an active shop only a progress indicator; for anyone but an owner "reserveProprietaire".
class ReinitialiserBoutiqueScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReinitialiserBoutiqueScreen)

public:
    explicit ReinitialiserBoutiqueScreen(Conteneur& conteneur, QWidget* parent = nullptr);

    // 1, 2 or 3.
    int etape() const { return m_etape; }

private:
    QWidget* etapeAvertissement();
    QWidget* etapeReauthentification();
    QWidget* etapeConfirmation();
    QCoro::Task<> lireNomEtContinuer();
    QCoro::Task<> reauthentifier();
    QCoro::Task<> confirmerEtReinitialiser();
    void allerA(int etape);
    void definirOccupe(bool occupe);
    void definirErreur(const std::optional<QString>& erreur);

    QStackedWidget* m_vues = nullptr;
    QStackedWidget* m_etapes = nullptr;
    QLabel* m_erreur = nullptr;
    AppTextField* m_motDePasse = nullptr;
    BoutonOuProgression* m_reauthentifier = nullptr;
    QLabel* m_texteConfirmation = nullptr;
    AppTextField* m_nomSaisi = nullptr;
    BoutonOuProgression* m_reinitialiser = nullptr;
    int m_etape = 1;
    bool m_occupe = false;
    std::optional<QString> m_nomBoutique;
};
