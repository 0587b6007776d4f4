#pragma once

#include <functional>
#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/presentation/screens/forfaits/dialogue_element_catalogue.h"
#include "platform/state/vue_observatrice.h"
#include "platform/values/nombre.h"

template <typename T> class ModeleListe;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class VueListeCartes;

// One card of a catalogue list.
struct ElementCatalogue {
    QString id;
    QString nom;
    Nombre tarif;
    bool actif = false;
    friend bool operator==(const ElementCatalogue&, const ElementCatalogue&) = default;
};

// The administrators' view of a catalogue (plans, add-ons), live: "erreurCatalogue" (the last failed
// operation), "occupation" while busy, then "listeCatalogue" of cards "element_<id>" ("titre", "tarif"
// "Tarif : N crédits Talvo", "statut", "supprimer") or the empty text ("aucunElement"); the floating
// "ajouterElement" opens the creation dialog. Other profiles: "— Accès restreint —" ("accesRestreint").
// A subclass gives the list, the dialog and the deletion.
class CatalogueAdminScreen : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CatalogueAdminScreen)

public:
    ~CatalogueAdminScreen() override;

protected:
    CatalogueAdminScreen(Conteneur& conteneur,
                         const QString& titre,
                         const QString& texteVide,
                         QWidget* parent);

    // Starts following the profile and the list: the subclass's constructor calls it last.
    void suivre();

    // The list watched through the reader: none before the first, an error when it fails.
    virtual EtatAsync<QList<ElementCatalogue>> elements(Lecteur& l) = 0;
    // Opens the dialog (none: creation) and saves on confirmation with executer().
    virtual QCoro::Task<> ouvrirDialogue(QString auteurUid, std::optional<QString> elementId) = 0;
    virtual QCoro::Task<> supprimerElement(QString elementId) = 0;

    // Busy while the operation runs; a failure becomes the message above the list: the prefix and the
    // failure's text, or (sansException) the failure's text without its first "Exception: ".
    QCoro::Task<> executer(std::function<QCoro::Task<>()> operation, QString prefixe, bool sansException);
    // The dialog over options, then the save of its entry by ecrire with executer() ("Erreur : ").
    QCoro::Task<> enregistrerSaisie(OptionsDialogueCatalogue options,
                                    VerificationCatalogue verification,
                                    std::function<QCoro::Task<>(SaisieElementCatalogue saisie)> ecrire);

    void resizeEvent(QResizeEvent* evenement) override;

private:
    void construire(Lecteur& l);
    QWidget* carte(const ElementCatalogue& element, QWidget* parent);
    void ajouter();
    QCoro::Task<> supprimer(ElementCatalogue element);
    void definirOccupe(bool occupe);

    QStackedWidget* m_pages = nullptr;
    QLabel* m_message = nullptr;
    QLabel* m_erreur = nullptr;
    QProgressBar* m_occupation = nullptr;
    QLabel* m_vide = nullptr;
    VueListeCartes* m_liste = nullptr;
    ModeleListe<ElementCatalogue>* m_modele = nullptr;
    QPushButton* m_ajouter = nullptr;
    std::optional<QString> m_uid;
    bool m_administrateur = false;
};
