#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "app/data/models/money/app_entree_journal.h"
#include "app/presentation/widgets/ecrans/suivi_liste_paginee.h"
#include "platform/state/vue_observatrice.h"

class Observation;
class QHBoxLayout;
class QVBoxLayout;

// "Journal d'activité": the active shop's journal, newest first, page by page ("Voir plus", at most
// 200), filtered by action type (chips "Tous les types", the labelled types, then the unlabelled types
// seen, "type_<key>") and by author ("selecteurEmploye"). A row ("ligneJournal") opens the entry's detail
// sheet. A first page refused or failed shows the read-failure message in red ("erreurJournal"). Each
// change of filter or of shop starts a new list.
class JournalActiviteScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(JournalActiviteScreen)

public:
    explicit JournalActiviteScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~JournalActiviteScreen() override;

private:
    void construire(Lecteur& l);
    void preparerSource(const QString& boutiqueId);
    void afficher();
    QWidget* corpsListe();
    QWidget* ligneEntree(const AppEntreeJournal& entree, QWidget* parent);
    void ouvrirDetail(const AppEntreeJournal& entree);

    std::optional<QString> m_type;
    std::optional<QString> m_auteur;
    QStringList m_typesVus;

    SuiviListePaginee<AppEntreeJournal> m_suiviListe;

    Observation* m_partie = nullptr;
    QHBoxLayout* m_barre = nullptr;
    QVBoxLayout* m_zoneCorps = nullptr;
    QPointer<QWidget> m_corps;
    bool m_corpsListe = false;
    QPointer<QWidget> m_puces;
    QPointer<QVBoxLayout> m_lignes;
};
