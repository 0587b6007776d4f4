#pragma once

#include <optional>

#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>

#include "app/data/models/money/app_objectif.h"
#include "platform/state/flux.h"
#include "platform/state/vue_observatrice.h"

class QPushButton;
class QVBoxLayout;

// "Objectifs financiers": the shop's objectives live, the most recent start first, one card per
// objective ("carteObjectif": "titreObjectif", "sousTitreObjectif", "badgeObjectif") opening the
// financial dashboard; "Aucun objectif défini." ("aucunObjectif") also while nothing has arrived or the
// listener failed; "+" ("boutonNouvelObjectif") with definir_objectifs of finance.
class ObjectifsListScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ObjectifsListScreen)

public:
    explicit ObjectifsListScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~ObjectifsListScreen() override;

    // "1/3/2025 → 31/3/2025".
    static QString textePeriode(const QDate& debut, const QDate& fin);
    // The period line, then "CA visé : …" and "Marge visée : …" for the targets set.
    static QString sousTitre(const AppObjectif& objectif);
    static QString libelleStatut(const QString& statut);
    static QRgb couleurStatut(const QString& statut);

protected:
    void resizeEvent(QResizeEvent* evenement) override;

private:
    void lire(Lecteur& l);
    void suivre(const QString& boutiqueId);
    void afficher();
    void remplacerCorps(QWidget* corps);
    QWidget* carte(const AppObjectif& objectif, QWidget* parent);

    std::optional<QString> m_boutiqueSuivie;
    Abonnement m_abonnement;
    QList<AppObjectif> m_objectifs;
    QPointer<QWidget> m_corps;
    QVBoxLayout* m_zoneCorps = nullptr;
    QPushButton* m_ajouter = nullptr;
};
