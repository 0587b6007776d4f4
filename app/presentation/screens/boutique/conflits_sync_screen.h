#pragma once

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include "app/data/models/boutique/app_employe.h"
#include "platform/state/vue_observatrice.h"

struct AppConflitSync;
class Carte;
template <typename T> class ModeleListe;
class QLabel;
class VueListeCartes;

// The active shop's unresolved sync conflicts, for the users allowed to resolve them: the list
// ("listeConflits") of one card per conflict ("conflit_<id>"), kept row by row, with both versions side by
// side, the differing fields marked, and the buttons "garderServeur" and "garderLocale" (a busy indicator
// while that conflict is being resolved).
// Without the right: "Conflits" and "— Accès restreint —" ("accesRestreint"). Opened on top of the
// current screen.
class ConflitsSyncScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConflitsSyncScreen)

public:
    explicit ConflitsSyncScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~ConflitsSyncScreen() override;

private:
    void construire(Lecteur& l);
    void remplacerCorps(QWidget* corps);
    void reconstruireCarte(const QString& conflitId);
    QWidget* carte(const AppConflitSync& conflit, QWidget* parent);
    QWidget* blocVersion(const QString& nom,
                         const QString& titre,
                         QRgb couleur,
                         const Carte& version,
                         const QSet<QString>& differentes,
                         QWidget* parent);
    QCoro::Task<> chargerEmployes();
    QCoro::Task<> resoudre(AppConflitSync conflit, bool garderLocale);

    QLabel* m_titre = nullptr;
    ModeleListe<AppConflitSync>* m_modele = nullptr;
    QPointer<QWidget> m_corps;
    QPointer<VueListeCartes> m_liste;
    std::optional<QString> m_boutiqueListe;
    QList<AppEmploye> m_employes;
    std::optional<QString> m_enCours;
};
