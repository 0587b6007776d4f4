#pragma once

#include <optional>

#include <QPointer>

#include "platform/state/vue_observatrice.h"

class QLabel;
class QVBoxLayout;
class ExtensibleCatalogField;
class SearchSelectField;

// The catalogue pickers tried out: the kit's search-select field over six fruits, and the search-or-add
// field over the active shop's real units ("Chargement..." until a shop and a user are known).
class CatalogDemoScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CatalogDemoScreen)

public:
    explicit CatalogDemoScreen(Conteneur& conteneur, QWidget* parent = nullptr);

private:
    void construireChampUnite(Lecteur& l);
    void mettreAJourSelections();

    std::optional<QString> m_fruitId;
    std::optional<QString> m_uniteId;
    std::optional<QString> m_boutiqueChamp;
    std::optional<QString> m_auteurChamp;
    bool m_ajoutPermisChamp = false;
    QVBoxLayout* m_emplacementUnite = nullptr;
    QPointer<QWidget> m_champUnite;
    SearchSelectField* m_fruits = nullptr;
    QLabel* m_fruitChoisi = nullptr;
    QLabel* m_uniteChoisie = nullptr;
};
