/*
 * Ties a toggle button, an empty text and a card list to one live subscription. Opening asks the
 * source for a stream, and each list it emits replaces the model's rows; closing drops the
 * subscription and the rows. What is visible is worked out again after each of these steps from
 * the button's checked state and the row count, so no separate open flag can disagree with the
 * button. T must have an id member, which the model is given for its rows.
 */
#pragma once

#include <functional>
#include <utility>

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/models/modele_liste.h"
#include "platform/state/abonnement.h"
#include "platform/state/flux.h"

// The collapsible history of the platform account screens: the toggle ("historique"), then the empty
// text or the list of rows. Its live query runs only while it is open; closing it empties the list.
// The widgets belong to their parent; the history itself must not outlive them.
template <typename T> class HistoriqueRepliable final
{
public:
    using Source = std::function<Flux<QList<T>>()>;
    using FabriqueLigne = std::function<QWidget*(const T&, QWidget*)>;

    struct Noms {
        QString libelle; // of the toggle
        QString texteVide;
        QString nomVide;  // objectName of the empty text
        QString nomListe; // objectName of the list
    };

    HistoriqueRepliable(const Noms& noms,
                        Source source,
                        FabriqueLigne ligne,
                        QObject* proprietaire,
                        QWidget* contenu,
                        QVBoxLayout* disposition)
        : m_source(std::move(source))
        , m_ligne(std::move(ligne))
    {
        m_bouton = new QToolButton(contenu);
        m_bouton->setObjectName(QStringLiteral("historique"));
        m_bouton->setText(noms.libelle);
        m_bouton->setCheckable(true);
        m_bouton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        m_bouton->setArrowType(Qt::RightArrow);
        m_bouton->setAutoRaise(true);
        // The history is not a QObject, so the button serves as the context of the connection
        // while the lambda reaches the history through this.
        QObject::connect(m_bouton, &QToolButton::toggled, m_bouton,
                         [this](bool ouvert) { basculer(ouvert); });
        disposition->addWidget(m_bouton, 0, Qt::AlignLeft);
        m_vide = texteCentreEcran(noms.texteVide, noms.nomVide, contenu);
        disposition->addWidget(m_vide);
        m_modele = new ModeleListe<T>([](const T& m) { return m.id; },
                                      [](const T&, int) { return QVariant(); }, proprietaire);
        // The index is turned back into the item through the model, so the factory receives the
        // item held at that row when the card is made.
        m_liste = new VueListeCartes(contenu, [this](const QModelIndex& index, QWidget* parent) {
            return m_ligne(m_modele->ligne(index.row()), parent);
        });
        m_liste->setObjectName(noms.nomListe);
        m_liste->setModel(m_modele);
        disposition->addWidget(m_liste, 1);
        // The button starts unchecked, so this first call hides both the empty text and the list.
        afficher();
    }
    // The lambdas given to the button, the list and the stream hold this; a copied or moved
    // history would leave them pointing at the old object.
    HistoriqueRepliable(const HistoriqueRepliable&) = delete;
    HistoriqueRepliable& operator=(const HistoriqueRepliable&) = delete;

private:
    void basculer(bool ouvert)
    {
        m_bouton->setArrowType(ouvert ? Qt::DownArrow : Qt::RightArrow);
        if (!ouvert) {
            // The subscription goes first, so that no later emission fills the list again once it
            // is emptied.
            m_abonnement = Abonnement();
            m_modele->remplacer({});
        } else {
            // The source is called at each opening, not once at construction, so every opening
            // listens to the stream it returns then.
            m_abonnement = m_source().ecouter(
                [this](const QList<T>& lignes) {
                    m_modele->remplacer(lignes);
                    afficher();
                },
                [](std::exception_ptr) {});
        }
        // On opening, this shows the empty text until rows arrive.
        afficher();
    }

    void afficher()
    {
        // Qt emits toggled after the state has changed, so isChecked already agrees with the value
        // basculer received.
        const bool ouvert = m_bouton->isChecked();
        const bool vide = m_modele->rowCount() == 0;
        m_vide->setVisible(ouvert && vide);
        m_liste->setVisible(ouvert && !vide);
    }

    Source m_source;
    FabriqueLigne m_ligne;
    Abonnement m_abonnement;
    QToolButton* m_bouton = nullptr;
    QLabel* m_vide = nullptr;
    ModeleListe<T>* m_modele = nullptr;
    VueListeCartes* m_liste = nullptr;
};
