/*
 * Declares the catalogue of shown texts. The QV_MESSAGES list expands three times: here into
 * extern declarations, and in messages.cpp into the definitions and into the MessageText table.
 * Each text is a mutable global, and UpdateLanguageConstants rewrites them all in place from the
 * language files. Code that reads a MSG_ variable at show time therefore gets the active language,
 * while a copy taken earlier keeps the old text. The table keeps the English literal beside each
 * name, so a text can also be found by its English wording.
 */
#pragma once

#include <QString>

#include <span>

namespace qvi18n {
// It is only named by reference below, so a declaration is enough here.
class LanguageManager;
}

// The message catalogue of the main program: every text that the program
// shows from code (message boxes, prompts, chart series, settings categories,
// status-bar labels) is one of these, under the name that the language files
// carry its translation by. Each starts as its English text; a line break
// in a text is a real one, never the two characters of an escape.
//
// QV_MESSAGES(X) calls X(name, English text) once per text, in order of name.
#define QV_MESSAGES(X) \
    X(MSG_ADMINDEL, "The selected user is an administrator!\nYou cannot delete an administrator.") \
    X(MSG_ADMINNEW, "Admin user changed!\nThe old administrator has been revoked all permits.") \
    X(MSG_ADMINNOACCOUNT, "The selected user has no login!\nSave a username and a password first.") \
    X(MSG_ALERTREPEATED, "It happened %1 times, the last at %2.") \
    X(MSG_ALL, "All") \
    X(MSG_ALLARMSNONE, "There is not allarms in this moment.") \
    X(MSG_AMOUNTDECIMALS, "%1: \u201C%2\u201D has more than %3 decimals, which an amount does not keep. Type at most %3 decimals.") \
    X(MSG_AMOUNTDIGITS, "%1: \u201C%2\u201D has more digits than an amount keeps exactly. Type at most %3 digits.") \
    X(MSG_AMOUNTNOTANAMOUNT, "%1: \u201C%2\u201D is not an amount. Type digits with one \".\" or \",\" before the decimals, without thousand separators.") \
    X(MSG_BACKUPDELETEOLD, "Cannot delete old backup files.") \
    X(MSG_BACKUPNOTCOMPRESS, "Cannot compress the backup database.") \
    X(MSG_BACKUPNOTCOPY, "Unable to copy the database to create the backup.") \
    X(MSG_BLOCKEDITEMSCHANGE, "The locked objects can not be changed!\nUnlock items and then try again.") \
    X(MSG_BLOCKEDITEMSDEL, "The locked objects can not be deleted!\nUnlock items and then try again.") \
    X(MSG_CANNOTITEMSDEL, "Can not delete some items!") \
    X(MSG_CHARTCOMMON, "Common cash flow") \
    X(MSG_CHARTDEPOSIT, "Deposits") \
    X(MSG_CHARTFEE, "Fee") \
    X(MSG_CHARTMOVEMENTS, "Movements") \
    X(MSG_CHARTPROCEEDS, "Proceeds") \
    X(MSG_CHARTTOTAL, "Total") \
    X(MSG_CHARTWITHDRAWAL, "Withdrawals") \
    X(MSG_CLOSEDATABASE, "Close the database?") \
    X(MSG_CLOSESERVER, "Quorvel is working as a server, if you closed the client will finish the work.\nContinue?") \
    X(MSG_CONNECTIONDEFAULTPASSWORD, "Problems with the server connection: this account still has its default password, which is refused over the network.\nChange its password in the users manager of the serving computer first.") \
    X(MSG_CONNECTIONPASSWORD, "Problems with the server connection: wrong password!") \
    X(MSG_CONNECTIONSERVER, "Problems with server connection: cannot contact the server!") \
    X(MSG_CONNECTIONUSER, "Problems with the server connection: user not found!") \
    X(MSG_COPYDONE, "Files copied sufficiently.") \
    X(MSG_COPYDRIVEGONE, "The drive %1 is no longer there as it was listed; the copy stopped.") \
    X(MSG_COPYERROR, "Error when copying files!") \
    X(MSG_COPYINSIDEPROGRAM, "The destination %1 lies inside the program folder %2") \
    X(MSG_COPYMORE, "(%1 more)") \
    X(MSG_COPYQUESTION, "Copy Quorvel on selected drive?") \
    X(MSG_DATABASEBADFORMAT, "The file is not a valid Quorvel database!") \
    X(MSG_DATABASECOMPACT, "Compact the database?") \
    X(MSG_DATABASECOMPACTFAILED, "Cannot compact the database!") \
    X(MSG_DATABASECORRUPT, "Problems opening the database: database corrupt!") \
    X(MSG_DATABASEENCPASSWORD, "Wrong password! Try opening the file by entering the correct password.") \
    X(MSG_DATABASENOLOGIN, "Cannot find user: username or password incorrect!") \
    X(MSG_DATABASENOTVALID, "Database format not valid!") \
    X(MSG_DATABASEOLDVERSION, "This database use an old format. We recommend using the DB Update tool to update the database to the latest version.\nContinuing, the database could be corrupt!\nDo you want close the database and open DB Update?") \
    X(MSG_DATABASEOPENERR, "Cannot open the database: %1") \
    X(MSG_DATABASEOVERWRITE, "The file %1 already exists.\nDo you want to replace it?") \
    X(MSG_DATABASEREPAIR, "Repair the database?") \
    X(MSG_DATEUNREADABLE, "The stored date \u201C%1\u201D cannot be read; it is shown as stored and kept.") \
    X(MSG_DBNOTCONNECTION, "Unable to connect to the database!") \
    X(MSG_DBNOTOPEN, "Database not yet opened. Open a database and try again.") \
    X(MSG_DBNOTPERMISSION, "The user does not have the permission to access this feature.") \
    X(MSG_DBTOOLARGE, "The data is too large for the database to store: nothing of it was saved.") \
    X(MSG_DECRYPTFALIED, "Failed to decrypt the database!") \
    X(MSG_DECRYPTOK, "Operation performed successfully. Now you can reopen the database.") \
    X(MSG_DELETEITEMS, "Delete the selected items?") \
    X(MSG_DELETELOGIN, "Reset the credentials stored?") \
    X(MSG_DELETELOGINERR, "Unable to reset user data!") \
    X(MSG_DELETELOGINOK, "Reset user data.") \
    X(MSG_DELETEPROJECT, "Delete the selected project?") \
    X(MSG_DELOLDPROJECT, "Delete the old projects have been imported?") \
    X(MSG_DLLNOTFOUND, "Unable to find the necessary DLL library!") \
    X(MSG_DLLNOTLOAD, "Unable to load the necessary DLL library!") \
    X(MSG_DOCUMENTEXPIRED, "The document is expired or about to expire.\nContinue?") \
    X(MSG_DOCUMENTTOOLARGE, "The file is too large: at most 50 MB.") \
    X(MSG_ENCRYPTFAILED, "Failed to encrypt the database!") \
    X(MSG_ENCRYPTOK, "Operation performed successfully. Now you can reopen the database.") \
    X(MSG_ENCRYPTPASSCHANGE, "Error when changing password!") \
    X(MSG_ENCRYPTPASSERR, "Check the password and try again!") \
    X(MSG_EVENTSLAST, "Upcoming events:") \
    X(MSG_EVENTSNO, "There are no appointments.") \
    X(MSG_FILECANNOTCREATE, "Cannot create %1: %2") \
    X(MSG_FILECANNOTCREATEIN, "Cannot create a file in %1: %2") \
    X(MSG_FILECANNOTDELETE, "Cannot delete %1: %2") \
    X(MSG_FILECANNOTOPEN, "Cannot open %1: %2") \
    X(MSG_FILECANNOTREAD, "Cannot read %1: %2") \
    X(MSG_FILECANNOTREPLACE, "Cannot replace %1: %2") \
    X(MSG_FILECANNOTSETPERMISSIONS, "Cannot set the permissions of %1: %2") \
    X(MSG_FILECANNOTWRITE, "Cannot write %1: %2") \
    X(MSG_FILENOTREGULAR, "Not copied, not a regular file: %1") \
    X(MSG_FOLDERCANNOTCREATE, "Cannot create the folder %1: %2") \
    X(MSG_FOLDERCANNOTREAD, "Cannot read the folder %1: %2") \
    X(MSG_FOLDERDESTINATIONINSIDE, "The destination %1 lies inside the folder copied, %2") \
    X(MSG_FOLDERNODESTINATION, "No destination folder was given") \
    X(MSG_FOLDERNOTEXISTS, "The folder %1 does not exist") \
    X(MSG_HIDDENMODECAPTION, "Debug mode") \
    X(MSG_HIDDENMODEPROMPT, "Code: ") \
    X(MSG_HOURSHINT, "Whole hours, from 0 to %1.") \
    X(MSG_HOURSREFUSED, "%1: \u201C%2\u201D is not a number of hours a task holds. Type a number from 0 to %3.") \
    X(MSG_IMPORTERR, "Some data were not imported!") \
    X(MSG_IMPORTOK, "Data import was successful.") \
    X(MSG_INVOICEAMOUNTIS, "The amount \"%1\" is %2.") \
    X(MSG_INVOICEAMOUNTZERO, "An amount of 0 is not billed.") \
    X(MSG_INVOICEERRNOTCUSTOMER, "Cannot find the customer used for the invoice!") \
    X(MSG_INVOICEERRNOTFOUND, "Invoice information not found!") \
    X(MSG_INVOICEERRNOTUSER, "Cannot find the user used for the invoice!") \
    X(MSG_INVOICEERRTEMPLATE, "Cannot find the template used for the invoice:") \
    X(MSG_INVOICENOSAVE, "The invoice was printed but not saved or exported.\nDo you want to save it before close the window?") \
    X(MSG_INVOICENOTANAMOUNT, "not an amount") \
    X(MSG_INVOICENOTEMPLATE, "Cannot find the invoice template for selected user.") \
    X(MSG_INVOICENOUPDATE, "The invoice has not been updated since the last change.\nUpdating now the invoice?") \
    X(MSG_INVOICEROWNAME, "\"%1\" of %2, amount \"%3\"") \
    X(MSG_INVOICEROWSREFUSED, "These ticked rows cannot be billed:\n%1\nUntick them or correct their amounts.") \
    X(MSG_INVOICEROWSUNDATED, "The date of these rows cannot be read; their year is printed as the date stands:\n%1") \
    X(MSG_INVOICEROWZERO, "%1: its amount was 0 when loaded") \
    X(MSG_INVOICESELECTTEMPLATE, "Cannot draw the bill. Select a template!") \
    X(MSG_INVOICESELECTUSER, "Cannot draw the bill. Select an user!") \
    X(MSG_INVOICETOOLARGE, "too large to bill") \
    X(MSG_INVOICEUPDATEUSER, "Do you want update user invoice information?") \
    X(MSG_INVOICEVALUEOF, "Value of \"%1\" of %2") \
    X(MSG_ITEMCHANGED, "This item was changed by another user after you opened it.") \
    X(MSG_ITEMDELETED, "This item was deleted by another user after you opened it.\nWhat you typed is still in the window; it cannot be saved.") \
    X(MSG_ITEMNOLONGEREXISTS, "The selected item no longer exists: another user deleted it.") \
    X(MSG_ITEMNOTFOUND, "Can not find the item!") \
    X(MSG_ITEMSAVED, "Item saved.") \
    X(MSG_LANASSERVER, "Cannot use the selected computer as a server.") \
    X(MSG_LANGUAGECOMPONENTNOTFOUND, "Component \"%1\" not found (line %2)") \
    X(MSG_LANGUAGEENTRYBEFORESECTION, "line %1: an entry before the first section") \
    X(MSG_LANGUAGEFILEUNREADABLE, "Cannot read the language file %1: %2") \
    X(MSG_LANGUAGEKEYVALUE, "line %1: expected key=value") \
    X(MSG_LANGUAGENOTACODE, "Not a language code: \"%1\"") \
    X(MSG_LANGUAGENOTUTF8, "the file is not UTF-8 text") \
    X(MSG_LANGUAGEPROPERTYNOTFOUND, "Property \"%1\" not found (line %2)") \
    X(MSG_LANGUAGESECTIONHEADER, "line %1: a section header must read [Name]") \
    X(MSG_LANPINGERR, "Unable to ping the computer selected.") \
    X(MSG_LANPINGFINISHERR, "Computer ping is finished. Test NOT passed.") \
    X(MSG_LANPINGFINISHOK, "Computer ping is finished. Test passed successfully.") \
    X(MSG_LANPINGSTART, "Computer ping started. Wait ...") \
    X(MSG_LANSCANFINISHFOUND, "Network scanning is finished. Computer found:") \
    X(MSG_LANSCANFINISHNOTFOUND, "Network scanning is finished. No computers found.") \
    X(MSG_LANSCANSTART, "Network scan started. Wait ...") \
    X(MSG_LINKCANNOTCREATE, "Cannot create the link %1: %2") \
    X(MSG_LINKCANNOTREAD, "Cannot read the link %1: %2") \
    X(MSG_LOGCLEAR, "Do you want clear the log?") \
    X(MSG_LOGEXPORT, "Export the log") \
    X(MSG_LOGINNODATA, "Please enter both the username and password!") \
    X(MSG_LOGINNOSAVE, "Unable to save username and password!") \
    X(MSG_MODULEFAILED, "The module stopped with an error!") \
    X(MSG_NEWDATABASEERR, "Cannot create the new database.") \
    X(MSG_NODENEW, "New node") \
    X(MSG_NOENCRYPTED, "The database is not encrypted!") \
    X(MSG_NOSELETEDITEMS, "No items selected!") \
    X(MSG_OPENITEM, "Open the selected item?") \
    X(MSG_PLANNERFINISHBEFORESTART, "End time cannot be earlier than start time") \
    X(MSG_PORTCANNOTLISTEN, "Cannot listen on port %1: %2") \
    X(MSG_PORTCANNOTSERVE, "Cannot serve on port %1.") \
    X(MSG_PROJECTSMARK, "Highlight projects") \
    X(MSG_PROJECTSUNMARK, "Remove highlighting") \
    X(MSG_REASONADDRESSINUSE, "Address already in use: another program holds the port") \
    X(MSG_REASONBUSY, "Device or resource busy") \
    X(MSG_REASONEXISTS, "File exists") \
    X(MSG_REASONIOERROR, "Input/output error") \
    X(MSG_REASONISFOLDER, "Is a folder") \
    X(MSG_REASONNAMETOOLONG, "File name too long") \
    X(MSG_REASONNOENTRY, "No such file or folder") \
    X(MSG_REASONNOSPACE, "No space left on the drive") \
    X(MSG_REASONNOTFOLDER, "Not a folder") \
    X(MSG_REASONPERMISSION, "Permission denied") \
    X(MSG_REASONQUOTA, "Disk quota exceeded") \
    X(MSG_REASONREADONLY, "Read-only file system") \
    X(MSG_REASONTOOMANYFILES, "Too many open files") \
    X(MSG_REPAIRNOCHECK, "The check could not run.") \
    X(MSG_REPAIRPROBLEMS, "The integrity check found these problems:") \
    X(MSG_REPAIRSOUND, "The integrity check found no problem in the database.") \
    X(MSG_REPORTALIGN, "bad syntax: align takes left, center, right, top, middle or bottom") \
    X(MSG_REPORTBANDKIND, "bad syntax: a band starts with its kind") \
    X(MSG_REPORTBANDNOTFIT, "the band%1 does not fit on a page and cannot be split") \
    X(MSG_REPORTBANDSOURCE, "unknown object \"%1\": a data band's source is DepositsDB, WithdrawalsDB or ClientsDB") \
    X(MSG_REPORTBANDTALL, "the band is taller than the page") \
    X(MSG_REPORTBRACKET, "bad syntax: a bracket is not closed") \
    X(MSG_REPORTCANNOTDRAW, "cannot draw on the output") \
    X(MSG_REPORTCANNOTNEWPAGE, "cannot start a new page") \
    X(MSG_REPORTDIVISIONBYZERO, "division by zero") \
    X(MSG_REPORTEXPRESSIONDEEP, "an expression is nested too deeply") \
    X(MSG_REPORTEXPRESSIONLONG, "an expression is too long") \
    X(MSG_REPORTFILL, "bad syntax: fill takes a colour such as #f0f0f0") \
    X(MSG_REPORTFRAME, "bad syntax: frame takes all, none, left, top, right or bottom") \
    X(MSG_REPORTMARGINS, "the margins leave no room on the page") \
    X(MSG_REPORTNAME, "bad syntax: the name \"%1\" is empty, has a point or is taken") \
    X(MSG_REPORTNEGATIVEBOX, "bad syntax: a box has no negative size") \
    X(MSG_REPORTNOBOX, "bad syntax: the object has no box") \
    X(MSG_REPORTNOSUCHTEMPLATE, "no such template") \
    X(MSG_REPORTNOTANUMBER, "bad syntax: \"%1\" is not a number") \
    X(MSG_REPORTNOTATEMPLATE, "not a report template (the first line must be \"%1 %2\")") \
    X(MSG_REPORTNUMBERCOUNT, "bad syntax: %1 takes %2 numbers separated by commas") \
    X(MSG_REPORTNUMBERLARGE, "a number is too large") \
    X(MSG_REPORTNUMBERNOTFIT, "the number \"%1\" does not fit its box of %2 mm") \
    X(MSG_REPORTNUMBERRANGE, "bad syntax: %1 must be a number from %2 to %3") \
    X(MSG_REPORTOBJECTBEFOREBAND, "bad syntax: an object before the first band") \
    X(MSG_REPORTORIENTATION, "bad syntax: orientation is portrait or landscape") \
    X(MSG_REPORTPAGESIZE, "bad syntax: size is A4, A5, Letter or WIDTHxHEIGHT in mm") \
    X(MSG_REPORTPICTURE16MIB, "the picture \"%1\" is larger than 16 MiB") \
    X(MSG_REPORTPICTURENAME, "bad syntax: a picture's file is a plain name beside the template") \
    X(MSG_REPORTPICTURETOOLARGE, "the picture \"%1\" is too large") \
    X(MSG_REPORTPICTUREUNREADABLE, "cannot read the picture \"%1\"") \
    X(MSG_REPORTQUOTENOTCLOSED, "bad syntax: a quoted value is not closed") \
    X(MSG_REPORTRECORDOF, "(record %1 of %2)") \
    X(MSG_REPORTSECONDHEADER, "bad syntax: a second page header or page footer") \
    X(MSG_REPORTSOURCEONLYDATA, "bad syntax: a data band, and only a data band, names its source") \
    X(MSG_REPORTSYNTAXCHARACTER, "bad syntax: \"%1\" in an expression") \
    X(MSG_REPORTSYNTAXEXPRESSION, "bad syntax in an expression") \
    X(MSG_REPORTSYNTAXINFIELD, "bad syntax in \"[%1]\"") \
    X(MSG_REPORTSYNTAXNEAR, "bad syntax near \"%1\"") \
    X(MSG_REPORTTEMPLATEUNREADABLE, "cannot read the template file") \
    X(MSG_REPORTTEXTTOOLONG, "the text is longer than %1 characters") \
    X(MSG_REPORTTOOLARGE, "the template is larger than 1 MiB") \
    X(MSG_REPORTTOOMANYLINES, "the template has more than %1 lines") \
    X(MSG_REPORTTOOMANYOBJECTS, "the template has more than %1 objects") \
    X(MSG_REPORTTOOMANYPAGES, "the report runs past %1 pages") \
    X(MSG_REPORTTOOMANYRECORDS, "%1 has more than %2 records") \
    X(MSG_REPORTUNKNOWNBAND, "unknown object \"band %1\"") \
    X(MSG_REPORTUNKNOWNOBJECT, "unknown object \"%1\"") \
    X(MSG_REPORTUNKNOWNSETTING, "bad syntax: unknown setting \"%1\"") \
    X(MSG_REPORTVERSION, "template version %1 is not supported (this program reads version %2)") \
    X(MSG_SAVENOT, "Unable to save database!") \
    X(MSG_SAVEONLYLOCAL, "You can save the database only if you use a local database!") \
    X(MSG_SEARCHBUTTON, "Search...") \
    X(MSG_SEARCHFAILED, "The search could not run: %1") \
    X(MSG_SEARCHNOT, "No item found!\nTry changing your search criteria and try again.") \
    X(MSG_SEELECTITEMORCREATE, "Select an item from the list or create a new one.") \
    X(MSG_SERVERDEFAULTPASSWORD, "The administrator of this database still has its default password: nobody can log in with it from another computer.\nChange the password in the users manager.") \
    X(MSG_SERVERIPNOTVALID, "Server's IP address is invalid.") \
    X(MSG_SERVERNOTRUN, "Cannot start the server. Check the data and try again.") \
    X(MSG_SERVERNOUSER, "You can not start a server without logging in as administrator!") \
    X(MSG_SERVERSTOP, "The server has stopped, the database was closed!") \
    X(MSG_SERVERTHISCOMPUTER, "This computer has been selected as a server.\nQuorvel work in server mode.") \
    X(MSG_SETTINGEMPTY, "Not every setting has a value.") \
    X(MSG_SETTINGKEYNAME, "The key name \"%1\" cannot be written.") \
    X(MSG_SETTINGLINEBREAK, "A setting cannot hold a line break.") \
    X(MSG_SETTINGSCATBACKUP, "Backup") \
    X(MSG_SETTINGSCATOVERVIEW, "Overview") \
    X(MSG_SETTINGSCATREFRESH, "Refresh GUI") \
    X(MSG_SETTINGSCATSERVER, "Server") \
    X(MSG_SETTINGSCATSTART, "Start") \
    X(MSG_SETTINGSCATUPDATE, "Upgrade") \
    X(MSG_SETTINGSCATVARIABLES, "Variables") \
    X(MSG_SETTINGSECTIONNAME, "The section name \"%1\" cannot be written.") \
    X(MSG_SETTINGSNOSAVE, "Cannot save the settings!") \
    X(MSG_SETTINGSSAMEPORTS, "The database port and the message port must be different.") \
    X(MSG_STATUSBARDATABASE, "Database:") \
    X(MSG_STATUSBARWORK, "Status:") \
    X(MSG_TASKEVENTDEL, "Remove the event associated with the selected task?") \
    X(MSG_TEXTCHANGED, "The text was changed. Save changes?") \
    X(MSG_TEXTEDITORCLEAR, "Delete the current text?") \
    X(MSG_TEXTEDITORIMAGETOOLARGE, "The picture is too large: at most 32 MB. Nothing was changed.") \
    X(MSG_TEXTEDITORNOFOUND, "Cannot find the words!") \
    X(MSG_TEXTEDITORNOIMAGE, "Cannot load this image!") \
    X(MSG_TEXTEDITORNOOPEN, "Cannot open the file!") \
    X(MSG_TEXTEDITORNOSAVE, "Cannot save the file!") \
    X(MSG_TEXTEDITORPASTEADDRESS, "Pictures named by a file or web address were not pasted: copy the picture itself.") \
    X(MSG_TRAYDBOPEN, "opening database. Wait ...") \
    X(MSG_TYPEDVALUEREFUSED, "%1: \u201C%2\u201D is not a value this field holds, so it was not taken. The field keeps \u201C%3\u201D.") \
    X(MSG_UNSHOWNVALUE, "The stored value \u201C%1\u201D cannot be shown here; it is kept unless you change it.") \
    X(MSG_UPDATECAPTION, "Update available!") \
    X(MSG_UPDATEMESSAGE, "A new version of Quorvel is available.<br>You can download it from the About menu.") \
    X(MSG_USERNAMEEMPTY, "Enter a username for the user's login.") \
    X(MSG_USERNAMEINUSE, "The username is already used by another user!") \
    X(MSG_USERNOTSELECTED, "No user selected.")

// Every entry becomes an extern QString of the same name. Adding one X line adds its variable, its
// definition and its table entry together, and its name is the key a language file translates it
// under.
#define QV_DECLARE_MESSAGE(name, text) extern QString name;
QV_MESSAGES(QV_DECLARE_MESSAGE)
#undef QV_DECLARE_MESSAGE

struct MessageText {
    // The macro name turned into text, such as "MSG_ALL"; this is the key looked up in the
    // language files.
    const char* name;
    // Points to the global variable itself: writing through this pointer changes what every reader
    // of that MSG_ name sees next.
    QString* text;
    // The English literal. A language update never changes it, so it stays a fixed key for finding
    // a text by its English wording.
    const char* englishText;
};

// The catalogue in order of name.
std::span<const MessageText> messageCatalogue();

// Takes every text again from the active language, each with its current
// text as the default: a name that the new language file lacks keeps what it
// had, the previous language's text or the English one. Only the main
// window's language change calls it.
void UpdateLanguageConstants();
// The overload without arguments calls this one with qvi18n::languageManager(). This one takes any
// manager and looks up each entry by name, with its current text as the default.
void UpdateLanguageConstants(const qvi18n::LanguageManager& languages);

// The system's reason for a failure (`error` an errno value) in the
// interface's language: a catalogue text for the common causes (no such file
// or folder, permission denied, no space, a read-only file system, a file
// that exists, too many open files, an I/O error, not or else a folder, a
// name too long, the disk quota, a busy device, a port in use), the system's
// own text for any other. The layers below the catalogue name a reason
// through it too (platform/os/showntexts.h), as they do their texts that the
// catalogue holds.
QString SystemReasonText(int error);
