#pragma once

#include <optional>

#include <QPointer>
#include <QString>

#include "platform/state/vue_observatrice.h"

class ListSearchField;
class QPushButton;
class QVBoxLayout;

// The active shop's locations, from the cache (works offline): a search by site, warehouse, location
// number and code ("Rechercher un emplacement..."), one CarteEmplacement per location
// ("listeEmplacements"), "Aucun emplacement." ("aucunEmplacement") when the shop has none. Needs
// voir_emplacements ("— Accès restreint —" without it); with creer_modifier_emplacement, the add button
// ("boutonAjouterEmplacement") and a tap that opens the location as the backend has it ("Emplacement
// introuvable." when it does not); with desactiver_emplacement, the status buttons.
class EmplacementsListScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmplacementsListScreen)

public:
    explicit EmplacementsListScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~EmplacementsListScreen() override;

    bool ouvertureEnCours() const { return m_ouvertureEnCours; }

private:
    void construire(Lecteur& l);
    void remplacerCorps(QWidget* corps);
    QCoro::Task<> ouvrirEdition(QString boutiqueId, QString emplacementId);
    QCoro::Task<> changerStatut(QString boutiqueId, QString emplacementId, QString auteurUid, bool activer);

    QPointer<QWidget> m_corps;
    QPointer<ListSearchField> m_recherche;
    std::optional<QString> m_boutiqueListe;
    QVBoxLayout* m_zoneCorps = nullptr;
    QPushButton* m_ajouter = nullptr;
    bool m_ouvertureEnCours = false;
};
