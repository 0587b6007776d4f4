#pragma once

// Secure key-value storage (device identifier, first-load markers, printer choice).
//
// lire() tells three outcomes apart: a value, an absent key (none), and a failed read (throws
// ErreurStockageSecurise), because callers treat the last two differently.
//
// creerStockageSecurise() gives the one the application uses: the system keychain (qtkeychain), and when
// no keychain answers, a file in the application-data folder readable by the user only (mode 0600).
// StockageSecuriseMemoire is for tests.

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QHash>
#include <QString>

#include "platform/values/erreur.h"

class ErreurStockageSecurise : public Erreur
{
public:
    using Erreur::Erreur;
};

// No keychain service answers on this machine.
class ErreurTrousseauIndisponible : public ErreurStockageSecurise
{
public:
    using ErreurStockageSecurise::ErreurStockageSecurise;
};

class StockageSecurise
{
public:
    virtual ~StockageSecurise() = default;
    // The value, or none when the key is absent; throws ErreurStockageSecurise when the read fails.
    virtual QCoro::Task<std::optional<QString>> lire(QString cle) = 0;
    virtual QCoro::Task<> ecrire(QString cle, QString valeur) = 0;
    // Removing an absent key is not a failure.
    virtual QCoro::Task<> supprimer(QString cle) = 0;
};

// In memory, with failure seams for tests.
class StockageSecuriseMemoire final : public StockageSecurise
{
public:
    QCoro::Task<std::optional<QString>> lire(QString cle) override;
    QCoro::Task<> ecrire(QString cle, QString valeur) override;
    QCoro::Task<> supprimer(QString cle) override;

    void echouerLectures(bool oui) { m_echecLecture = oui; }
    void echouerEcritures(bool oui) { m_echecEcriture = oui; }
    const QHash<QString, QString>& contenu() const { return m_valeurs; }

private:
    QHash<QString, QString> m_valeurs;
    bool m_echecLecture = false;
    bool m_echecEcriture = false;
};

// A JSON file of keys and values, mode 0600, written atomically.
class StockageSecuriseFichier final : public StockageSecurise
{
public:
    explicit StockageSecuriseFichier(QString chemin = cheminParDefaut());

    QCoro::Task<std::optional<QString>> lire(QString cle) override;
    QCoro::Task<> ecrire(QString cle, QString valeur) override;
    QCoro::Task<> supprimer(QString cle) override;

    const QString& chemin() const { return m_chemin; }
    // stockage_securise.json in the application-data folder.
    static QString cheminParDefaut();

private:
    QHash<QString, QString> charger() const; // throws ErreurStockageSecurise
    void enregistrer(const QHash<QString, QString>& valeurs) const;

    QString m_chemin;
};

// The system keychain through qtkeychain, under one service name.
class StockageSecuriseTrousseau final : public StockageSecurise
{
public:
    explicit StockageSecuriseTrousseau(QString service, int delaiReponseMs = 5000);

    QCoro::Task<std::optional<QString>> lire(QString cle) override;
    QCoro::Task<> ecrire(QString cle, QString valeur) override;
    QCoro::Task<> supprimer(QString cle) override;

private:
    QString m_service;
    int m_delai;
};

// The first store, and the second for the rest of the run once the first says that no keychain answers.
class StockageSecuriseAvecRepli final : public StockageSecurise
{
public:
    StockageSecuriseAvecRepli(std::unique_ptr<StockageSecurise> principal,
                              std::unique_ptr<StockageSecurise> repli);

    QCoro::Task<std::optional<QString>> lire(QString cle) override;
    QCoro::Task<> ecrire(QString cle, QString valeur) override;
    QCoro::Task<> supprimer(QString cle) override;

    bool surRepli() const { return m_surRepli; }

private:
    std::unique_ptr<StockageSecurise> m_principal;
    std::unique_ptr<StockageSecurise> m_repli;
    bool m_surRepli = false;
};

std::unique_ptr<StockageSecurise> creerStockageSecurise(const QString& service = QStringLiteral("talvo"));
