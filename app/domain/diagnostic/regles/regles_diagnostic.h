#pragma once

#include "app/domain/diagnostic/regle_diagnostic.h"

// The eleven rules of the diagnostic, R1 to R11.

// Behind the break-even of the month to date.
class ReglR1RetardRentabilite final : public ReglDiagnostic
{
public:
    QString code() const override { return QStringLiteral("R1"); }
    QList<ConseilDiagnostic> evaluer(const ContexteDiagnostic& c) const override;
};

// Class-A articles whose margin rate is under half the average.
class ReglR2VolumeFaibleMarge final : public ReglDiagnostic
{
public:
    QString code() const override { return QStringLiteral("R2"); }
    QList<ConseilDiagnostic> evaluer(const ContexteDiagnostic& c) const override;
};

// Articles sold at a loss.
class ReglR3ArticlesPerte final : public ReglDiagnostic
{
public:
    QString code() const override { return QStringLiteral("R3"); }
    QList<ConseilDiagnostic> evaluer(const ContexteDiagnostic& c) const override;
};

// Expense categories rising against their three-month average, one advice each.
class ReglR4HausseCharges final : public ReglDiagnostic
{
public:
    QString code() const override { return QStringLiteral("R4"); }
    QList<ConseilDiagnostic> evaluer(const ContexteDiagnostic& c) const override;
};

// Stock without exit for more than 90 days.
class ReglR5StockDormant final : public ReglDiagnostic
{
public:
    QString code() const override { return QStringLiteral("R5"); }
    QList<ConseilDiagnostic> evaluer(const ContexteDiagnostic& c) const override;
};

// Lots expiring within 30 days, or expired.
class ReglR6LotsPeremption final : public ReglDiagnostic
{
public:
    QString code() const override { return QStringLiteral("R6"); }
    QList<ConseilDiagnostic> evaluer(const ContexteDiagnostic& c) const override;
};

// Receivables above 15 days of sales.
class ReglR7CreancesElevees final : public ReglDiagnostic
{
public:
    QString code() const override { return QStringLiteral("R7"); }
    QList<ConseilDiagnostic> evaluer(const ContexteDiagnostic& c) const override;
};

// Collaborators granting far more discounts than the shop; only with the right.
class ReglR8RemisesAnormales final : public ReglDiagnostic
{
public:
    QString code() const override { return QStringLiteral("R8"); }
    QList<ConseilDiagnostic> evaluer(const ContexteDiagnostic& c) const override;
};

// Objectives behind the elapsed part of the month, one advice each.
class ReglR9ObjectifRetard final : public ReglDiagnostic
{
public:
    QString code() const override { return QStringLiteral("R9"); }
    QList<ConseilDiagnostic> evaluer(const ContexteDiagnostic& c) const override;
};

// Losses above 1.5 % of the month's turnover.
class ReglR10PertesElevees final : public ReglDiagnostic
{
public:
    QString code() const override { return QStringLiteral("R10"); }
    QList<ConseilDiagnostic> evaluer(const ContexteDiagnostic& c) const override;
};

// The break-even reached, or sales up by 10 % on last month.
class ReglR11Encouragement final : public ReglDiagnostic
{
public:
    QString code() const override { return QStringLiteral("R11"); }
    QList<ConseilDiagnostic> evaluer(const ContexteDiagnostic& c) const override;
};
