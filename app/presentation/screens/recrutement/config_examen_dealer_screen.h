#pragma once

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include "platform/state/flux.h"
#include "platform/values/valeur.h"

class AppTextField;
class Conteneur;
class QLabel;

// The exam settings (/admin/config-examen): one field per theme ("theme_0" to "theme_8"), the duration,
// threshold and delay ("champDuree", "champSeuil", "champDelai"), filled once from the first snapshot
// with data; "Enregistrer" ("boutonEnregistrer") merges the four fields into config/parcours_dealer.
class ConfigExamenDealerScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConfigExamenDealerScreen)

public:
    explicit ConfigExamenDealerScreen(Conteneur& conteneur, QWidget* parent = nullptr);

private:
    void _initialiserDepuis(const std::optional<Carte>& donnees);
    static QCoro::Task<> _enregistrer(QPointer<ConfigExamenDealerScreen> ecran);

    QPointer<Conteneur> m_conteneur;
    QList<AppTextField*> m_themes;
    AppTextField* m_duree = nullptr;
    AppTextField* m_seuil = nullptr;
    AppTextField* m_delai = nullptr;
    QLabel* m_succes = nullptr;
    bool m_rempli = false;
    Abonnement m_abonnement;
};
