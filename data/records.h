/*
 * Describes every table as an X-macro list of F(Type, Name) pairs, plus one list naming all
 * tables; each name in QV_ALL_TABLES is passed to QV_DECLARE_RECORD to declare its record class.
 * The order inside a list is the column order, so inserting a column in the middle shifts every
 * later one, and appending keeps the earlier columns in place. The order in QV_ALL_TABLES puts the
 * main tables first and the reference tables last.
 */
#pragma once

// The record classes: one per table, its columns as public members in
// declaration order. The lists below are the only place a table is described;
// CREATE statements, reads, writes and the wire form all come from them.

#include "platform/orm/record.h"

// ---- The framework's user and group tables --------------------------------

#define QV_FIELDS_AuthUser(F) \
    F(RawUTF8, LogonName) F(RawUTF8, DisplayName) F(RawUTF8, PasswordHashHexa) \
    F(Reference, GroupRights) F(Blob, Data)

// records.cpp marks Ident unique, so no two groups can share it, just as with AuthUser's
// LogonName.
#define QV_FIELDS_AuthGroup(F) \
    F(RawUTF8, Ident) F(Integer, SessionTimeout) F(RawUTF8, AccessRights)

// ---- The program's tables of the main model -------------------------------

#define QV_FIELDS_Contacts(F) \
    F(CreateTime, RecordCreated) F(ModTime, RecordModified) F(Integer, Role) \
    F(RawUTF8, PrivateFirstName) F(RawUTF8, PrivateLastName) F(RawUTF8, PrivateAddress) \
    F(RawUTF8, PrivateCity) F(RawUTF8, PrivatePostalCode) F(RawUTF8, PrivateProvince) \
    F(RawUTF8, PrivateCountry) F(DateTime, PrivateBirthDate) F(RawUTF8, PrivateBirthCity) \
    F(RawUTF8, PrivateBirthCountry) F(RawUTF8, PrivateFiscalCode) F(RawUTF8, PrivateTelephone) \
    F(RawUTF8, PrivateMobile) F(RawUTF8, PrivateFax) F(RawUTF8, PrivateEMail) \
    F(RawUTF8, PrivateWebsite) F(RawUTF8, PrivateNetworkTwitter) F(RawUTF8, PrivateNetworkFacebook) \
    F(RawUTF8, PrivateNetworkGoogle) F(RawUTF8, PrivateNetworkLinkedIn) F(RawUTF8, WorkCompany) \
    F(RawUTF8, WorkJob) F(RawUTF8, WorkAddress) F(RawUTF8, WorkCity) F(RawUTF8, WorkPostalCode) \
    F(RawUTF8, WorkProvince) F(RawUTF8, WorkCountry) F(RawUTF8, WorkVATID) F(RawUTF8, WorkTelephone) \
    F(RawUTF8, WorkMobile) F(RawUTF8, WorkFax) F(RawUTF8, WorkEMail) F(RawUTF8, WorkWebsite) \
    F(RawUTF8, WorkNetworkTwitter) F(RawUTF8, WorkNetworkFacebook) F(RawUTF8, WorkNetworkGoogle) \
    F(RawUTF8, WorkNetworkLinkedIn) F(RawUTF8, Note) F(Blob, Document) F(DateTime, DocumentExpiry) \
    F(RawUTF8, FullName) F(RawUTF8, Variable1) F(RawUTF8, Variable2) F(RawUTF8, Variable3)

// Like Contacts, Agenda, Documents, Password and Notes, this table opens with the RecordCreated
// and RecordModified pair of CreateTime and ModTime columns.
#define QV_FIELDS_Projects(F) \
    F(CreateTime, RecordCreated) F(ModTime, RecordModified) F(RawUTF8, Title) F(RawUTF8, Kind) \
    F(RawUTF8, Files) F(DateTime, DateFrom) F(DateTime, DateTo) F(Integer, Status) F(RawUTF8, Note)

// IDProject and IDCustomer are held as Integer, not as the Reference kind that AuthUser's
// GroupRights uses.
#define QV_FIELDS_ProjectsCustomers(F) \
    F(Integer, IDProject) F(Integer, IDCustomer) F(RawUTF8, Role) F(RawUTF8, Quote)

// Two Integer ids and nothing else, the same shape as AgendaUsers.
#define QV_FIELDS_ProjectsUsers(F) F(Integer, IDProject) F(Integer, IDUser)

// IDEvent is the same column name that AgendaUsers and AgendaAllarms use; Hours is Integer, while
// Value is RawUTF8.
#define QV_FIELDS_ProjectsTasks(F) \
    F(Integer, IDProject) F(Integer, IDUser) F(Integer, IDEvent) F(RawUTF8, Title) F(DateTime, Date) \
    F(Integer, Status) F(Integer, Hours) F(RawUTF8, Value)

// IDInvoice is also the column name that InvoicesCustomers and InvoicesUsers carry.
#define QV_FIELDS_ProjectsFlows(F) \
    F(Integer, IDProject) F(Integer, IDUser) F(Integer, IDCustomer) F(Integer, IDInvoice) \
    F(RawUTF8, SKU) F(RawUTF8, Title) F(DateTime, Date) F(RawUTF8, Value)

// Ends with Filename, Document as a Blob, and Size as text, the same three columns that Documents
// ends with.
#define QV_FIELDS_ProjectsDocuments(F) \
    F(Integer, IDProject) F(Integer, IDUser) F(RawUTF8, Title) F(DateTime, Date) F(RawUTF8, Filename) \
    F(Blob, Document) F(RawUTF8, Size)

// Parameter1 to Parameter5 are Integer and ParameterValue1 to ParameterValue5 are text. Users has
// InvoiceParameter1 to 5 as Integer, while Version has them as String.
#define QV_FIELDS_ProjectsInvoices(F) \
    F(Integer, IDProject) F(RawUTF8, Title) F(DateTime, Date) F(RawUTF8, TotalWithdrawals) \
    F(RawUTF8, TotalDeposits) F(RawUTF8, Fee) F(RawUTF8, VATAssessment) F(RawUTF8, Kind) \
    F(RawUTF8, Number) F(RawUTF8, Template) F(Integer, Parameter1) F(Integer, Parameter2) \
    F(Integer, Parameter3) F(Integer, Parameter4) F(Integer, Parameter5) F(RawUTF8, ParameterValue1) \
    F(RawUTF8, ParameterValue2) F(RawUTF8, ParameterValue3) F(RawUTF8, ParameterValue4) \
    F(RawUTF8, ParameterValue5)

// InvoicesCustomers and InvoicesUsers have the same shape apart from their second id column.
#define QV_FIELDS_InvoicesCustomers(F) \
    F(Integer, IDInvoice) F(Integer, IDCustomer) F(RawUTF8, Variable1) F(RawUTF8, Variable2) \
    F(RawUTF8, Variable3)

#define QV_FIELDS_InvoicesUsers(F) \
    F(Integer, IDInvoice) F(Integer, IDUser) F(RawUTF8, Variable1) F(RawUTF8, Variable2) \
    F(RawUTF8, Variable3)

// Three Integer columns followed by three Blob columns; MovementsB follows the same pattern with
// two Integer and three Blob.
#define QV_FIELDS_ProjectsFlowsB(F) \
    F(Integer, aaa) F(Integer, bbb) F(Integer, ccc) F(Blob, ddd) F(Blob, eee) F(Blob, fff)

// Unlike ProjectsFlows, this table has no IDProject, and it ends with a Kind column.
#define QV_FIELDS_CommonCashFlows(F) \
    F(Integer, IDUser) F(RawUTF8, SKU) F(RawUTF8, Title) F(DateTime, Date) F(RawUTF8, Value) \
    F(RawUTF8, Kind)

// Both user ids, sender and recipient, sit in one row.
#define QV_FIELDS_Movements(F) \
    F(Integer, IDUserSender) F(Integer, IDUserRecipient) F(RawUTF8, Title) F(DateTime, Date) \
    F(RawUTF8, Value)

#define QV_FIELDS_MovementsB(F) \
    F(Integer, aaa) F(Integer, bbb) F(Blob, ccc) F(Blob, ddd) F(Blob, eee)

// Together with Users, this is the only list with Boolean columns: AllDay, Allarm and
// TaskComplete.
#define QV_FIELDS_Agenda(F) \
    F(CreateTime, RecordCreated) F(ModTime, RecordModified) F(RawUTF8, Title) F(RawUTF8, Place) \
    F(Integer, Priority) F(Integer, Kind) F(RawUTF8, Color) F(RawUTF8, Note) F(DateTime, DateFrom) \
    F(DateTime, DateTo) F(Boolean, AllDay) F(Boolean, Allarm) F(Integer, AllarmWhen) \
    F(Integer, AllarmWhenKind) F(Boolean, TaskComplete)

#define QV_FIELDS_AgendaUsers(F) F(Integer, IDEvent) F(Integer, IDUser)

// Adds a Date to the same two ids that AgendaUsers holds.
#define QV_FIELDS_AgendaAllarms(F) F(Integer, IDEvent) F(Integer, IDUser) F(DateTime, Date)

// Five one-column tables follow, each holding only a Title.
#define QV_FIELDS_ListProjectsFiles(F) F(RawUTF8, Title)
#define QV_FIELDS_ListProjectsTypes(F) F(RawUTF8, Title)
#define QV_FIELDS_ListAgendaPlaces(F) F(RawUTF8, Title)
#define QV_FIELDS_ListCommonCashFlows(F) F(RawUTF8, Title)
#define QV_FIELDS_ListInvoicesTypes(F) F(RawUTF8, Title)

#define QV_FIELDS_Documents(F) \
    F(CreateTime, RecordCreated) F(ModTime, RecordModified) F(Integer, IDUser) F(RawUTF8, Title) \
    F(DateTime, RevisionDate) F(RawUTF8, RevisionNumber) F(RawUTF8, Filename) F(Blob, Document) \
    F(RawUTF8, Size)

// Password and Notes share their first five columns: the time pair, Parent, Kind and Title.
#define QV_FIELDS_Password(F) \
    F(CreateTime, RecordCreated) F(ModTime, RecordModified) F(Integer, Parent) F(Integer, Kind) \
    F(RawUTF8, Title) F(RawUTF8, Site) F(RawUTF8, Username) F(RawUTF8, Password) F(RawUTF8, Note)

#define QV_FIELDS_Notes(F) \
    F(CreateTime, RecordCreated) F(ModTime, RecordModified) F(Integer, Parent) F(Integer, Kind) \
    F(RawUTF8, Title) F(RawUTF8, Note) F(RawUTF8, Text)

// The only list that uses the String kind; every other text column is RawUTF8.
#define QV_FIELDS_Version(F) \
    F(Integer, Number) F(DateTime, CreationDate) F(Integer, LoginOpen) F(Integer, LoginTray) \
    F(Integer, ProtectionEncryption) F(Integer, ProtectionOverview) F(String, ProtectionPassword) \
    F(String, InvoiceParameter1) F(String, InvoiceParameter2) F(String, InvoiceParameter3) \
    F(String, InvoiceParameter4) F(String, InvoiceParameter5)

// Document and DocumentExpiry match the pair in Contacts, and data/pictures.h gives the stored
// form of that picture. The eighteen Access booleans come in two runs of nine, Read then Write,
// over the same areas in the same order.
#define QV_FIELDS_Users(F) \
    F(Integer, AuthUserID) F(Integer, Role) F(RawUTF8, FirstName) F(RawUTF8, LastName) \
    F(RawUTF8, Address) F(RawUTF8, City) F(RawUTF8, PostalCode) F(RawUTF8, Province) \
    F(RawUTF8, Country) F(DateTime, BirthDate) F(RawUTF8, BirthCity) F(RawUTF8, BirthCountry) \
    F(RawUTF8, FiscalCode) F(RawUTF8, Telephone) F(RawUTF8, Mobile) F(RawUTF8, Fax) F(RawUTF8, EMail) \
    F(RawUTF8, Website) F(RawUTF8, VATID) F(Blob, Document) F(DateTime, DocumentExpiry) \
    F(RawUTF8, FullName) F(RawUTF8, Variable1) F(RawUTF8, Variable2) F(RawUTF8, Variable3) \
    F(RawUTF8, LoginUsername) F(RawUTF8, LoginPassword) \
    F(Boolean, AccessReadProject) F(Boolean, AccessReadContacts) F(Boolean, AccessReadAgenda) \
    F(Boolean, AccessReadReports) F(Boolean, AccessReadAccouting) F(Boolean, AccessReadDocuments) \
    F(Boolean, AccessReadPassword) F(Boolean, AccessReadNotes) F(Boolean, AccessReadSettings) \
    F(Boolean, AccessWriteProject) F(Boolean, AccessWriteContacts) F(Boolean, AccessWriteAgenda) \
    F(Boolean, AccessWriteReports) F(Boolean, AccessWriteAccouting) F(Boolean, AccessWriteDocuments) \
    F(Boolean, AccessWritePassword) F(Boolean, AccessWriteNotes) F(Boolean, AccessWriteSettings) \
    F(Boolean, InvoiceUse) F(RawUTF8, InvoiceTemplate) F(Integer, InvoiceParameter1) \
    F(Integer, InvoiceParameter2) F(Integer, InvoiceParameter3) F(Integer, InvoiceParameter4) \
    F(Integer, InvoiceParameter5) F(Integer, AsAdministrator)

// ---- The reference model ("archive.db") ------------------------------------

#define QV_FIELDS_Comuni(F) \
    F(RawUTF8, comune) F(RawUTF8, provincia) F(RawUTF8, cap) F(RawUTF8, prefisso_tel) \
    F(RawUTF8, codice_istat) F(RawUTF8, codice_catastale) F(RawUTF8, sito_comune)

// codice_catastale is the only column name these two reference tables share.
#define QV_FIELDS_Paesi_Esteri(F) F(RawUTF8, paese) F(RawUTF8, paese_en) F(RawUTF8, codice_catastale)

// Every table, in the order of the main model, then the reference model.
#define QV_ALL_TABLES(T) \
    T(AuthUser) T(AuthGroup) T(Contacts) T(Projects) T(ProjectsCustomers) T(ProjectsUsers) \
    T(ProjectsTasks) T(ProjectsFlows) T(ProjectsDocuments) T(ProjectsInvoices) T(InvoicesCustomers) \
    T(InvoicesUsers) T(ProjectsFlowsB) T(CommonCashFlows) T(Movements) T(MovementsB) T(Agenda) \
    T(AgendaUsers) T(AgendaAllarms) T(ListProjectsFiles) T(ListProjectsTypes) T(ListAgendaPlaces) \
    T(Documents) T(Password) T(Version) T(Users) T(Notes) T(ListCommonCashFlows) \
    T(ListInvoicesTypes) T(Comuni) T(Paesi_Esteri)

// Each of the 31 names in QV_ALL_TABLES has a QV_FIELDS_ list above and one QV_DEFINE_RECORD in
// records.cpp, so a new table needs all three.
QV_ALL_TABLES(QV_DECLARE_RECORD)
