/*
 * Binds the shared container to the register record and adds a lookup by the register's 1-based
 * number.
 */
#pragma once

#include "site/records/IndividualRegData.h"
#include "site/records/TransactionContainer.h"

// A unit's point-of-sale registers.
class CRegisterData : public CTransactionContainer<CIndividualRegData> {
public:
    using CTransactionContainer::CTransactionContainer;

    std::shared_ptr<CIndividualRegData> GetRegister(int reg) const { return Get(reg); }
};
