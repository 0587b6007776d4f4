#pragma once

#include <optional>

#include <QPointer>
#include <QString>

#include "platform/state/vue_observatrice.h"

class ListSearchField;
class QPushButton;
class QVBoxLayout;

// "Fournisseurs": the active shop's suppliers from the cache (works offline), a search by name, phone and
// e-mail ("Rechercher un fournisseur..."), one CarteFournisseur per supplier ("listeFournisseurs"),
// "Aucun fournisseur." ("aucunFournisseur") when the shop has none. Needs voir_fournisseurs ("— Accès
// restreint —" without it); with creer_modifier_fournisseur, the add button ("boutonAjouterFournisseur"),
// the status buttons and a tap that opens the supplier as the backend has it ("Fournisseur introuvable."
// when it does not). A row's wallet opens its debt screen.
class FournisseursListScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FournisseursListScreen)

public:
    explicit FournisseursListScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~FournisseursListScreen() override;

    bool ouvertureEnCours() const { return m_ouvertureEnCours; }

private:
    void construire(Lecteur& l);
    void remplacerCorps(QWidget* corps);
    QCoro::Task<> ouvrirEdition(QString boutiqueId, QString fournisseurId);
    QCoro::Task<> changerStatut(QString boutiqueId, QString fournisseurId, QString auteurUid, bool activer);

    QPointer<QWidget> m_corps;
    QPointer<ListSearchField> m_recherche;
    std::optional<QString> m_boutiqueListe;
    QVBoxLayout* m_zoneCorps = nullptr;
    QPushButton* m_ajouter = nullptr;
    bool m_ouvertureEnCours = false;
};
