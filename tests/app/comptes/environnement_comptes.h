#pragma once

#include <memory>
#include <optional>

#include <QString>
#include <QWidget>

#include "platform/state/conteneur.h"
#include "platform/system/connectivite.h"
#include "platform/system/horloge.h"
#include "platform/system/stockage_securise.h"
#include "platform/values/valeur.h"

class BackendTestCloud;
class KitCloud;
class Routeur;

// The real backend in-process with its reference collections seeded, one kit over it, and the
// application context that the providers read.
class EnvironnementComptes final
{
public:
    EnvironnementComptes();
    ~EnvironnementComptes();

    BackendTestCloud& backend() { return *m_backend; }
    KitCloud& kit() { return *m_kit; }

    std::optional<Carte> lireStocke(const QString& chemin);
    void semer(const QString& chemin, const Carte& champs);
    void effacer(const QString& chemin);
    // The ids of the documents of a top-level collection, straight from the store.
    QStringList idsDe(const QString& collection);
    // A new account with that password (signed out afterwards); gives its e-mail and uid.
    std::pair<QString, QString> nouveauCompte(const QString& motDePasse);
    void deconnecter();

private:
    std::unique_ptr<BackendTestCloud> m_backend;
    StockageSecuriseMemoire m_stockage;
    SourceConnectiviteManuelle m_connectivite;
    std::unique_ptr<KitCloud> m_kit;
};

// One run of the application: its state container and a window showing its router, started at /login.
class ApplicationEssai final
{
public:
    ApplicationEssai();
    ~ApplicationEssai();

    Conteneur& conteneur() { return *m_conteneur; }
    // The run's clock (the system's time, moved forward by the test).
    HorlogeAvancable& horloge() { return m_horloge; }
    Routeur& routeur() { return *m_routeur; }
    QWidget& fenetre() { return *m_fenetre; }
    QString emplacement() const;
    // The screen shown, when it is of that type.
    template <typename T> T* ecran() const { return qobject_cast<T*>(ecranCourant()); }
    QWidget* ecranCourant() const;

private:
    HorlogeAvancable m_horloge;
    std::unique_ptr<Conteneur> m_conteneur;
    std::shared_ptr<Routeur> m_routeur;
    std::unique_ptr<QWidget> m_fenetre;
};

class AppTextField;

// Types the text into the named text field below the widget (after emptying it).
void saisirDans(QWidget* racine, const QString& nomChamp, const QString& texte);
// Clicks the named widget below the widget.
void cliquerSur(QWidget* racine, const QString& nom);
// Opens the named sector picker and picks the sector of that name.
void choisirSecteur(QWidget* racine, const QString& nomChamp, const QString& nomSecteur);
// The text of the message bar of the widget's window, empty when none is shown.
QString messageBarre(QWidget* widget);
