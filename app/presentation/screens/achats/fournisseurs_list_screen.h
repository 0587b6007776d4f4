#pragma once

#include <QString>

#include "app/presentation/widgets/ecrans/ecran_liste_boutique.h"

// "Fournisseurs": the active shop's suppliers from the cache (works offline), a search by name, phone and
// e-mail ("Rechercher un fournisseur..."), one CarteFournisseur per supplier ("listeFournisseurs"),
// "Aucun fournisseur." ("aucunFournisseur") when the shop has none. Needs voir_fournisseurs ("— Accès
// restreint —" without it); with creer_modifier_fournisseur, the add button ("boutonAjouterFournisseur"),
// the status buttons and a tap that opens the supplier as the backend has it ("Fournisseur introuvable."
// when it does not). A row's wallet opens its debt screen.
class FournisseursListScreen final : public EcranListeBoutique
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FournisseursListScreen)

public:
    explicit FournisseursListScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~FournisseursListScreen() override;

private:
    void construire(Lecteur& l);
    QCoro::Task<> ouvrirEdition(QString boutiqueId, QString fournisseurId);
    QCoro::Task<> changerStatut(QString boutiqueId, QString fournisseurId, QString auteurUid, bool activer);
};
