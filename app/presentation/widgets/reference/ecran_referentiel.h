#pragma once

#include <exception>
#include <functional>
#include <optional>

#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/data/sources/session_providers.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/reference/corps_referentiel.h"
#include "platform/state/abonnement.h"
#include "platform/state/flux.h"
#include "platform/state/tache_detachee.h"
#include "platform/state/vue_observatrice.h"
#include "platform/ui/dialogues.h"
#include "platform/values/texte_erreur.h"

// The frame of an administrators' referential screen over the elements T, live: the error alone
// ("erreur") when there is one, a progress indicator ("chargement") while the list is empty, else a
// thin bar ("enregistrementEnCours") while a save runs and the screen's card per element. With a
// signed-in user, the first build seeds an empty referential, the bar's add button ("ajouter") and the
// cards open the screen's dialog, and the dialog's confirmation saves. The screen calls demarrer() last
// in its constructor: the frame's parts call the members below from then on.
template <typename T> class EcranReferentiel : public VueObservatrice
{
public:
    // A save as the signed-in user, given its uid.
    using Ecriture = std::function<QCoro::Task<>(QString uid)>;

    ~EcranReferentiel() override = default;

protected:
    EcranReferentiel(Conteneur& conteneur, const QString& titre, const QString& bulleAjout, QWidget* parent)
        : VueObservatrice(conteneur, parent)
    {
        auto* disposition = new QVBoxLayout(this);
        disposition->setContentsMargins(0, 0, 0, 0);
        disposition->setSpacing(0);
        auto* barre = new BarreApplication(titre, this);
        m_ajouter = boutonAjouterReferentiel(barre, bulleAjout);
        disposition->addWidget(barre);
        m_corps = new CorpsReferentiel(this);
        disposition->addWidget(m_corps, 1);
    }

    virtual Flux<QList<T>> ecouter() const = 0;
    virtual QCoro::Task<> semer(QString uid) const = 0;
    virtual QPushButton* carte(const T& element, QWidget* parent) const = 0;
    // Opens the creation (none) or edition dialog, through dialoguer().
    virtual QCoro::Task<> ouvrirDialogue(std::optional<T> element) = 0;

    void demarrer()
    {
        QObject::connect(m_ajouter, &QPushButton::clicked, this, [this] {
            if (peutModifier())
                lancerDetache(ouvrirDialogue(std::nullopt), this);
        });
        partie([this](Lecteur& l) {
            const auto utilisateur = l.watch(authStateProvider).valeur().value_or(std::nullopt);
            const std::optional<QString> uid =
                utilisateur ? std::optional<QString>(utilisateur->uid) : std::nullopt;
            // The referential is read as the signed-in user: a change of user listens again.
            if (uid != m_uid || !m_abonnement.actif()) {
                m_uid = uid;
                m_abonnement = ecouter().ecouter(
                    [this](const QList<T>& elements) {
                        m_elements = elements;
                        afficher();
                    },
                    [](std::exception_ptr) {});
            }
            if (m_uid && !m_semisLance) {
                m_semisLance = true;
                lancerDetache(semer(*m_uid), this);
            }
            afficher();
        });
    }

    // The dialog while it is open, else null.
    QDialog* dialogueOuvert() const { return m_dialogue; }

    // Opens the dialog creer() makes, once at a time; when it is accepted and the screen can still
    // save, saves what lire() reads from it.
    template <typename D>
    QCoro::Task<> dialoguer(std::function<D*()> creer, std::function<Ecriture(const D&)> lire)
    {
        if (m_dialogue)
            co_return;
        QPointer<EcranReferentiel> moi(this);
        QPointer<D> dialogue = creer();
        m_dialogue = dialogue.data();
        QCoro::Task<int> reponse = ouvrirEtAttendre(dialogue);
        const int resultat = co_await std::move(reponse);
        if (!moi || !dialogue)
            co_return;
        Ecriture ecriture = lire(*dialogue);
        m_dialogue.clear();
        dialogue->deleteLater();
        if (resultat != QDialog::Accepted || !peutModifier())
            co_return;

        const QString uid = *m_uid;
        m_enregistrement = true;
        m_erreur.reset();
        afficher();
        std::exception_ptr echec;
        try {
            QCoro::Task<> enregistrement = ecriture(uid);
            co_await std::move(enregistrement);
        } catch (...) {
            echec = std::current_exception();
        }
        if (!moi)
            co_return;
        if (echec)
            m_erreur = QStringLiteral("Erreur : ") + texteErreur(echec);
        m_enregistrement = false;
        afficher();
    }

private:
    bool peutModifier() const { return m_uid.has_value() && !m_enregistrement; }

    void afficher()
    {
        m_ajouter->setEnabled(peutModifier());
        if (m_erreur) {
            m_corps->afficherErreur(*m_erreur);
            return;
        }
        if (m_elements.isEmpty()) {
            m_corps->afficherChargement();
            return;
        }
        QList<QWidget*> cartes;
        for (const T& element : std::as_const(m_elements)) {
            QPushButton* bouton = carte(element, m_corps->contenu());
            // Off while a save runs, as the add button: a click then would do nothing.
            bouton->setEnabled(peutModifier());
            QObject::connect(bouton, &QPushButton::clicked, this, [this, element] {
                if (peutModifier())
                    lancerDetache(ouvrirDialogue(element), this);
            });
            cartes.append(bouton);
        }
        m_corps->afficherCartes(cartes, m_enregistrement);
    }

    Abonnement m_abonnement;
    QList<T> m_elements;
    std::optional<QString> m_uid;
    std::optional<QString> m_erreur;
    bool m_enregistrement = false;
    bool m_semisLance = false;
    QPointer<QDialog> m_dialogue;
    QPushButton* m_ajouter = nullptr;
    CorpsReferentiel* m_corps = nullptr;
};
