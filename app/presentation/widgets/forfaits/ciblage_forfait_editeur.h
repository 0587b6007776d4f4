#pragma once

#include <functional>
#include <optional>

#include <QCoroTask>
#include <QHash>
#include <QString>

#include "platform/economie/ciblage_forfait.h"
#include "platform/state/vue_observatrice.h"

class Observation;
class QToolButton;
class QVBoxLayout;

// A plan's targeting, edited in place: the section "Ciblage (optionnel)" ("sectionCiblage", open at
// first when the targeting is not empty), per criterion its heading and the rows "ligne_<list key>" of
// chips "puce_<list key>_<id>" (their label, "retirer") and "choisir_<list key>" ("Choisir…" /
// "Modifier…"), the red "conflitCiblage" and the summary "resumeCiblage". Every edit hands a new
// targeting to the callback; the owner stores it and gives it back with afficher(). Shop names are
// looked up once per id for the editor's life.
class CiblageForfaitEditeur final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CiblageForfaitEditeur)

public:
    CiblageForfaitEditeur(Conteneur& conteneur,
                          CiblageForfait ciblage,
                          std::function<void(CiblageForfait)> rappel,
                          QWidget* parent = nullptr);
    ~CiblageForfaitEditeur() override;

    void afficher(CiblageForfait ciblage);

private:
    void rendre(Lecteur& l);
    QWidget* ligne(const QString& cleCritere,
                   const QString& cleListe,
                   bool inclusion,
                   const std::optional<QHash<QString, QString>>& libelles,
                   QWidget* parent);
    QCoro::Task<> choisir(CritereCiblage critere, bool inclusion);
    QCoro::Task<> chargerNomsBoutiques();
    void defilerVersSection();

    CiblageForfait m_ciblage;
    std::function<void(CiblageForfait)> m_rappel;
    // Shop id -> its name, or none when it was looked up and not found.
    QHash<QString, std::optional<QString>> m_nomsBoutiques;
    QToolButton* m_ouvrir = nullptr;
    QVBoxLayout* m_corps = nullptr;
    Observation* m_rendu = nullptr;
};
