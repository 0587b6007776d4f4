#pragma once

#include <QList>
#include <QPointer>

#include "app/presentation/widgets/catalogue/dialogue_catalogue.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "platform/state/abonnement.h"
#include "platform/state/flux.h"

// What the catalogue fields share: a box (with a drop-down arrow) that names the selected entry of a list
// followed live, or shows the placeholder in a faded colour; a tap on the enabled box takes the list once
// and opens the search-or-add dialog over it. The chosen or added id is given by idChoisi; a dismissed
// dialog changes nothing. The caller keeps the selection and passes it back (definirIdSelectionne).
class ChampCatalogue : public SearchSelectField
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChampCatalogue)

public:
    // The dialog while it is open (a test seam), else null.
    DialogueCatalogue* dialogueCatalogue() const { return m_dialogue; }
    bool ajoutPermis() const { return m_ajoutPermis; }

protected:
    ChampCatalogue(const QString& libelle,
                   const QString& placeholder,
                   Flux<QList<SearchSelectItem>> entrees,
                   bool ajoutPermis,
                   DialogueCatalogue::Ajout ajout,
                   QWidget* parent);

    QCoro::Task<> ouvrirDialogue() override;

private:
    Flux<QList<SearchSelectItem>> m_entrees;
    bool m_ajoutPermis = false;
    DialogueCatalogue::Ajout m_ajout;
    Abonnement m_abonnement;
    QPointer<DialogueCatalogue> m_dialogue;
    bool m_ouverture = false;
};
