<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="uk" sourcelanguage="en">
<context>
    <name>quorvel::app::AttachmentPanel</name>
    <message>
        <location filename="../src/app/gui/attachment_panel.cc" line="+30"/>
        <source>deleted</source>
        <extracomment>Shown in place of an attachment&apos;s size: its file was deleted.</extracomment>
        <translation>видалено</translation>
    </message>
    <message numerus="yes">
        <location line="+3"/>
        <source>%1 byte(s)</source>
        <extracomment>An attachment&apos;s size; %1 is the number of bytes.</extracomment>
        <translation>
            <numerusform>%1 байт</numerusform>
            <numerusform>%1 байти</numerusform>
            <numerusform>%1 байтів</numerusform>
        </translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Open attachment?</source>
        <extracomment>The title of the warning before an attachment is opened.</extracomment>
        <translation>Відкрити вкладення?</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>&quot;%1&quot; came from an anonymous source.</source>
        <extracomment>A warning before an attachment is opened; %1 is the file&apos;s name as the source gave it. Anonymous source: a person who sent the submission without saying who they are.</extracomment>
        <translation>Файл «%1» надійшов від анонімного джерела.</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>A file from an unknown sender may attack the computer that opens it, and may tell its sender your address the moment it opens. It cannot be opened in a sandbox here: %1

It is safer to open it on a computer that is offline, or in a disposable virtual machine.</source>
        <extracomment>A warning before an attachment is opened where no sandbox is at hand; %1 says why not. A sandbox is a confinement that keeps the program opening the file away from the network and the recipient&apos;s files. This warning must stay as clear as the English: a hostile file can harm the recipient or reveal their address.</extracomment>
        <translation>Файл від невідомого відправника може атакувати комп&apos;ютер, на якому його відкривають, і в момент відкриття повідомити відправникові вашу IP-адресу. Тут його не можна відкрити в пісочниці: %1

Безпечніше відкрити його на комп&apos;ютері без підключення до мережі або в одноразовій віртуальній машині.</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>A file from an unknown sender may attack the computer that opens it, and may tell its sender your address the moment it opens.

In the sandbox, its application runs without network, without your files and without the session bus, and ends when this window closes. It cannot read your screen or other windows, nor type into them.

The sandbox cannot stop what the file shows you: distrust its links and instructions. Its application still draws its own windows, and may read and change what you copy while one of them has the focus. A computer that is offline, or a disposable virtual machine, is safer still.</source>
        <extracomment>A warning before an attachment is opened. The sandbox is a confinement that keeps the program opening the file away from the network, the recipient&apos;s files and the session bus (the desktop&apos;s message channel). This warning must stay as clear as the English: a hostile file can harm the recipient or reveal their address.</extracomment>
        <translation>Файл від невідомого відправника може атакувати комп&apos;ютер, на якому його відкривають, і в момент відкриття повідомити відправникові вашу IP-адресу.

У пісочниці програма, що відкриває файл, працює без мережі, без доступу до ваших файлів і без сеансової шини та завершується, коли закривається це вікно. Вона не може ні читати ваш екран та інші вікна, ні вводити в них текст.

Пісочниця не захищає від того, що файл вам показує: не довіряйте його посиланням та інструкціям. Програма все одно малює власні вікна і, поки одне з них у фокусі, може читати та змінювати те, що ви копіюєте (буфер обміну). Комп&apos;ютер без підключення до мережі або одноразова віртуальна машина ще безпечніші.</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Open without sandbox?</source>
        <extracomment>The title of the second warning, before a file is opened unconfined.</extracomment>
        <translation>Відкрити без пісочниці?</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Open &quot;%1&quot; without the sandbox?</source>
        <extracomment>%1 is the file&apos;s name as the source gave it.</extracomment>
        <translation>Відкрити «%1» без пісочниці?</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Its application will run with all your rights: it can read and change your files, use the network and tell the sender your address, and it keeps running after this window closes.</source>
        <extracomment>A warning: this must stay as clear as the English.</extracomment>
        <translation>Програма для цього файлу працюватиме з усіма вашими правами: вона зможе читати та змінювати ваші файли, користуватися мережею й повідомити відправникові вашу IP-адресу, а після закриття цього вікна продовжить працювати.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Open without sandbox</source>
        <translation>Відкрити без пісочниці</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Open in &amp;sandbox</source>
        <translation>Відкрити в &amp;пісочниці</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Open &amp;without sandbox...</source>
        <translation>Відкрити &amp;без пісочниці...</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>&amp;Open...</source>
        <translation>В&amp;ідкрити...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Show in &amp;folder</source>
        <translation>Показати в &amp;теці</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Export...</source>
        <translation>&amp;Експорт...</translation>
    </message>
    <message>
        <location line="+6"/>
        <location line="+6"/>
        <source>Attachments</source>
        <translation>Вкладення</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Open attachment</source>
        <translation>Відкрити вкладення</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Open the selected attachment, after a warning</source>
        <translation>Відкрити вибране вкладення (після попередження)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Show attachment in folder</source>
        <translation>Показати вкладення в теці</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Open the inbox folder in the file manager</source>
        <translation>Відкрити теку скриньки у файловому менеджері</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Export submission</source>
        <translation>Експортувати матеріал</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Copy this submission&apos;s files to a folder, with their metadata removed</source>
        <extracomment>Metadata: what a file says about itself beside its content (author, device, GPS position, edit history), which can identify a source.</extracomment>
        <translation>Скопіювати файли цього матеріалу в теку, видаливши з них метадані</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Open...</source>
        <translation>Відкрити...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Show in folder</source>
        <translation>Показати в теці</translation>
    </message>
    <message>
        <location line="+53"/>
        <source>The sandboxed viewer of %1 ended with status %2</source>
        <extracomment>An entry of the Events list: %1 is a file&apos;s name, %2 an exit status.</extracomment>
        <translation>Програма перегляду %1 у пісочниці завершилася з кодом %2</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>The sandboxed viewer of %1 ended with status %2: %3</source>
        <extracomment>An entry of the Events list: %1 is a file&apos;s name, %2 an exit status, %3 the viewer&apos;s last line of output.</extracomment>
        <translation>Програма перегляду %1 у пісочниці завершилася з кодом %2: %3</translation>
    </message>
    <message>
        <location line="+29"/>
        <source>%1  (%2)</source>
        <extracomment>An attachment in the list: %1 is its name, %2 its size.</extracomment>
        <translation>%1  (%2)</translation>
    </message>
    <message>
        <location line="+39"/>
        <source>Could not open %1: %2</source>
        <extracomment>An entry of the Events list: %1 is a file&apos;s name, %2 the cause.</extracomment>
        <translation>Не вдалося відкрити %1: %2</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Could not open attachment</source>
        <translation>Не вдалося відкрити вкладення</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&quot;%1&quot; could not be opened: %2</source>
        <extracomment>%1 is a file&apos;s name, %2 the cause, as the system gave it.</extracomment>
        <translation>Не вдалося відкрити «%1»: %2</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Opened %1 in the sandbox with %2</source>
        <extracomment>An entry of the Events list: %1 is a file&apos;s name, %2 the program that opened it.</extracomment>
        <translation>Файл %1 відкрито в пісочниці програмою %2</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Opened %1 without the sandbox with %2</source>
        <translation>Файл %1 відкрито без пісочниці програмою %2</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>Show in folder: %1</source>
        <extracomment>%1 is the cause, as the system gave it.</extracomment>
        <translation>Показати в теці: %1</translation>
    </message>
    <message>
        <location filename="../src/app/gui/folder_warning.cc" line="+12"/>
        <source>Show in folder?</source>
        <extracomment>The title of the warning before the inbox folder is shown in the file manager.</extracomment>
        <translation>Показати в теці?</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>The file manager may make previews of the files in the inbox folder.</source>
        <extracomment>A warning. The inbox folder is where the submissions are stored.</extracomment>
        <translation>Файловий менеджер може створювати мініатюри файлів із теки скриньки.</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>To draw a thumbnail, a file manager reads a file much as opening it would, and a file from an anonymous source may be made to attack the program that reads it. Turn off previews in the file manager first, or look at the folder on a computer that is offline.

This is asked once per run.</source>
        <extracomment>A warning: this must stay as clear as the English. Previews (thumbnails) of a hostile file can attack the program that draws them.</extracomment>
        <translation>Щоб намалювати мініатюру, файловий менеджер читає файл майже так само, як під час відкриття, а файл від анонімного джерела може бути виготовлений спеціально для атаки на програму, яка його читає. Спершу вимкніть мініатюри у файловому менеджері або переглядайте теку на комп&apos;ютері без підключення до мережі.

Це питання ставиться один раз за запуск програми.</translation>
    </message>
    <message>
        <location line="+25"/>
        <source>&amp;Show folder</source>
        <translation>&amp;Показати теку</translation>
    </message>
</context>
<context>
    <name>quorvel::app::ExportDialog</name>
    <message>
        <location filename="../src/app/gui/export_dialog.cc" line="+37"/>
        <source>, </source>
        <extracomment>What separates the names of files in a list.</extracomment>
        <translation>, </translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Read metadata &amp;without sandbox</source>
        <translation>Прочитати метадані &amp;без пісочниці</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Remove metadata</source>
        <translation>&amp;Видалити метадані</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>&amp;Choose folder...</source>
        <translation>Обрати &amp;теку...</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>&amp;Export</source>
        <translation>&amp;Експортувати</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Close</source>
        <translation>Закрити</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Export submission</source>
        <translation>Експорт матеріалу</translation>
    </message>
    <message numerus="yes">
        <location line="+20"/>
        <source>Copies this submission&apos;s %n files to a folder you choose. Metadata inside a file (author, device, GPS position, edit history) can identify a source: with &quot;Remove metadata&quot;, each file is cleaned on its way out. The files in the inbox are not changed.</source>
        <extracomment>&quot;Remove metadata&quot; names the check box below; use its translation. The inbox is the folder the submissions are stored in.</extracomment>
        <translation>
            <numerusform>Копіює %n файл цього матеріалу в обрану вами теку. Метадані всередині файлу (автор, пристрій, GPS-координати, історія змін) можуть розкрити особу джерела: з позначкою «Видалити метадані» кожен файл очищується під час експорту. Файли в скриньці не змінюються.</numerusform>
            <numerusform>Копіює %n файли цього матеріалу в обрану вами теку. Метадані всередині файлу (автор, пристрій, GPS-координати, історія змін) можуть розкрити особу джерела: з позначкою «Видалити метадані» кожен файл очищується під час експорту. Файли в скриньці не змінюються.</numerusform>
            <numerusform>Копіює %n файлів цього матеріалу в обрану вами теку. Метадані всередині файлу (автор, пристрій, GPS-координати, історія змін) можуть розкрити особу джерела: з позначкою «Видалити метадані» кожен файл очищується під час експорту. Файли в скриньці не змінюються.</numerusform>
        </translation>
    </message>
    <message>
        <location line="+12"/>
        <source>File</source>
        <extracomment>Column headings: a file&apos;s name, and what mat2 found in it. Metadata is what a file says about itself beside its content (author, device, GPS position, edit history).</extracomment>
        <translation>Файл</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Metadata</source>
        <translation>Метадані</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Files and their metadata</source>
        <translation>Файли та їхні метадані</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>No folder chosen</source>
        <translation>Теку не обрано</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Destination folder</source>
        <translation>Тека призначення</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>bubblewrap is not usable here, so mat2 cannot read these files in a sandbox, and has not read them. If you go on with &quot;Read metadata without sandbox&quot;, mat2 reads each file outside a sandbox, to list its metadata and again to remove it on export: a booby-trapped file could then attack this computer. Untick &quot;Remove metadata&quot; to export the files as they are instead, or install bubblewrap with &quot;apt install bubblewrap&quot;.</source>
        <extracomment>A warning: this must stay as clear as the English. bubblewrap and mat2 are programs&apos; names; &quot;apt install bubblewrap&quot; is a command. &quot;Read metadata without sandbox&quot; and &quot;Remove metadata&quot; name this dialog&apos;s button and check box; use their translations.</extracomment>
        <translation>bubblewrap тут недоступний, тому mat2 не може прочитати ці файли в пісочниці й не читав їх. Якщо ви продовжите кнопкою «Прочитати метадані без пісочниці», mat2 читатиме кожен файл поза пісочницею: щоб показати його метадані і ще раз — щоб видалити їх під час експорту. Файл-пастка зможе тоді атакувати цей комп&apos;ютер. Натомість можна зняти позначку «Видалити метадані» й експортувати файли як є або встановити bubblewrap командою «apt install bubblewrap».</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>%1 Without it, files are exported as they are.</source>
        <extracomment>%1 says why mat2, the program that removes metadata, cannot be used.</extracomment>
        <translation>%1 Без нього файли експортуються як є.</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>not examined</source>
        <extracomment>What is known of a file&apos;s metadata.</extracomment>
        <translation>не перевірено</translation>
    </message>
    <message>
        <location line="+0"/>
        <location line="+56"/>
        <source>examining...</source>
        <translation>перевірка...</translation>
    </message>
    <message>
        <location line="-51"/>
        <source>&amp;Destination:</source>
        <translation>Тека &amp;призначення:</translation>
    </message>
    <message>
        <location line="+47"/>
        <source>bubblewrap is not usable here, so mat2 reads the files outside a sandbox: a booby-trapped file could attack this computer. Install it with &quot;apt install bubblewrap&quot;.</source>
        <extracomment>A warning: this must stay as clear as the English. bubblewrap and mat2 are programs&apos; names; &quot;apt install bubblewrap&quot; is a command.</extracomment>
        <translation>bubblewrap тут недоступний, тому mat2 читає файли поза пісочницею: файл-пастка може атакувати цей комп&apos;ютер. Встановіть bubblewrap командою «apt install bubblewrap».</translation>
    </message>
    <message>
        <location line="+36"/>
        <source>mat2 cannot read it: %1</source>
        <extracomment>%1 is the cause, as mat2 gave it.</extracomment>
        <translation>mat2 не може прочитати файл: %1</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Metadata listed. Choose a folder and export.</source>
        <translation>Метадані прочитано. Оберіть теку й експортуйте.</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>Cannot be cleaned: %1. Held back; tick to export it with its metadata.</source>
        <extracomment>%1 is why mat2 cannot remove the file&apos;s metadata.</extracomment>
        <translation>Не вдається очистити: %1. Файл відкладено; позначте його, щоб експортувати разом із метаданими.</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>No metadata found</source>
        <translation>Метаданих не знайдено</translation>
    </message>
    <message numerus="yes">
        <location line="+3"/>
        <source>%n metadata entries, removed on export</source>
        <translation>
            <numerusform>Записів метаданих: %n — буде видалено під час експорту</numerusform>
            <numerusform>Записів метаданих: %n — буде видалено під час експорту</numerusform>
            <numerusform>Записів метаданих: %n — буде видалено під час експорту</numerusform>
        </translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Export to folder</source>
        <translation>Експорт у теку</translation>
    </message>
    <message>
        <location line="+73"/>
        <source>Exporting %1 of %2: %3</source>
        <extracomment>%1 counts the files, %2 is how many there are, %3 the file&apos;s name.</extracomment>
        <translation>Експорт %1 з %2: %3</translation>
    </message>
    <message>
        <location line="+59"/>
        <source>Exported, cleaned</source>
        <translation>Експортовано, очищено</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Exported with its metadata</source>
        <translation>Експортовано разом із метаданими</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>%1 as %2</source>
        <extracomment>A file&apos;s name (%1), then the new name it was saved under (%2).</extracomment>
        <translation>%1 як %2</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>%1 (%2)</source>
        <extracomment>A file&apos;s name (%1), then why it was not exported (%2).</extracomment>
        <translation>%1 (%2)</translation>
    </message>
    <message numerus="yes">
        <location line="+10"/>
        <source>Exported %1 of %n files to %2.</source>
        <extracomment>%1 counts the files exported, %n is how many there were, %2 the folder.</extracomment>
        <translation>
            <numerusform>Експортовано %1 з %n файлу до теки %2.</numerusform>
            <numerusform>Експортовано %1 з %n файлів до теки %2.</numerusform>
            <numerusform>Експортовано %1 з %n файлів до теки %2.</numerusform>
        </translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Left uncleaned, with their metadata: %1.</source>
        <translation>Не очищено, експортовано разом із метаданими: %1.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Held back, as mat2 cannot clean them: %1. Tick them to export them as they are.</source>
        <translation>Відкладено, бо mat2 не може їх очистити: %1. Позначте їх, щоб експортувати як є.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Saved under a new name, as the name was taken: %1.</source>
        <translation>Збережено під новою назвою, бо назву вже зайнято: %1.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Not exported: %1.</source>
        <translation>Не експортовано: %1.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Export finished.</source>
        <translation>Експорт завершено.</translation>
    </message>
</context>
<context>
    <name>quorvel::app::InboxModel</name>
    <message>
        <location filename="../src/app/gui/inbox_model.cc" line="+61"/>
        <location line="+91"/>
        <source>(text file deleted)</source>
        <translation>(текстовий файл видалено)</translation>
    </message>
    <message>
        <location line="-47"/>
        <source>Received</source>
        <extracomment>Column headings of the list of submissions: when each arrived, the start of its text, how many attachments it has, its size.</extracomment>
        <translation>Отримано</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Text</source>
        <translation>Текст</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Attachments</source>
        <translation>Вкладення</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Size</source>
        <translation>Розмір</translation>
    </message>
    <message>
        <location line="+39"/>
        <source>(files without a known submission)</source>
        <extracomment>In place of a submission&apos;s text: files whose submission is not known.</extracomment>
        <translation>(файли невідомого матеріалу)</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>[not stored whole]  %1</source>
        <extracomment>A mark before a submission&apos;s text (%1): part of what the source sent is kept only in a file of the whole submission.</extracomment>
        <translation>[збережено не повністю]  %1</translation>
    </message>
    <message numerus="yes">
        <location line="+6"/>
        <source>%n byte(s)</source>
        <extracomment>A submission&apos;s size, under 1 KiB.</extracomment>
        <translation>
            <numerusform>%n байт</numerusform>
            <numerusform>%n байти</numerusform>
            <numerusform>%n байтів</numerusform>
        </translation>
    </message>
    <message>
        <location line="+23"/>
        <source>New: %1</source>
        <extracomment>What a screen reader says of a submission not opened yet; %1 is when it arrived.</extracomment>
        <translation>Новий: %1</translation>
    </message>
</context>
<context>
    <name>quorvel::app::ReaderWindow</name>
    <message>
        <location filename="../src/app/gui/desktop_seams.cc" line="+47"/>
        <location filename="../src/app/gui/reader_window.cc" line="+112"/>
        <location line="+3"/>
        <location line="+61"/>
        <location filename="../src/app/gui/reader_window_inbox.cc" line="+262"/>
        <source>Quorvel Reader</source>
        <extracomment>The program&apos;s name, as the desktop&apos;s notifications show it.
----------
The program&apos;s name; kept as it is unless a script needs it written otherwise.</extracomment>
        <translation>Quorvel Reader</translation>
    </message>
    <message numerus="yes">
        <location line="+6"/>
        <source>A submission arrived. %n new submission(s).</source>
        <extracomment>A desktop notification. A submission is one message a source sent; %n counts those not opened yet.</extracomment>
        <translation>
            <numerusform>Надійшов матеріал. %n новий матеріал.</numerusform>
            <numerusform>Надійшов матеріал. %n нові матеріали.</numerusform>
            <numerusform>Надійшов матеріал. %n нових матеріалів.</numerusform>
        </translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Receiving has stopped. Open the reader to try again.</source>
        <extracomment>A desktop notification.</extracomment>
        <translation>Приймання зупинено. Відкрийте Quorvel Reader, щоб спробувати знову.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>The inbox address has changed. Open the reader to see what to do.</source>
        <extracomment>A desktop notification. The inbox address is the Nym address sources send their submissions to.</extracomment>
        <translation>Адреса скриньки змінилася. Відкрийте Quorvel Reader, щоб дізнатися, що робити.</translation>
    </message>
    <message>
        <location filename="../src/app/gui/reader_window.cc" line="-96"/>
        <source>No new submissions</source>
        <extracomment>The count beside the title. A submission is one message a source sent, with its attachments; new ones have not been opened yet.</extracomment>
        <translation>Немає нових матеріалів</translation>
    </message>
    <message numerus="yes">
        <location line="+2"/>
        <source>%n new submission(s)</source>
        <extracomment>The count beside the title, of submissions not opened yet.</extracomment>
        <translation>
            <numerusform>%n новий матеріал</numerusform>
            <numerusform>%n нові матеріали</numerusform>
            <numerusform>%n нових матеріалів</numerusform>
        </translation>
    </message>
    <message>
        <location line="+9"/>
        <location filename="../src/app/gui/reader_window_alarms.cc" line="+125"/>
        <location filename="../src/app/gui/reader_window_view.cc" line="+93"/>
        <location line="+68"/>
        <source>Starting...</source>
        <extracomment>The connection&apos;s state, while the reader starts.</extracomment>
        <translation>Запуск...</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Copy &amp;key</source>
        <translation>Копіювати &amp;ключ</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Copy public key</source>
        <translation>Копіювати відкритий ключ</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Copy &amp;address</source>
        <extracomment>The inbox address is the Nym address sources send their submissions to.</extracomment>
        <translation>Копіювати &amp;адресу</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Copy inbox address</source>
        <translation>Копіювати адресу скриньки</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Ne&amp;w only</source>
        <translation>&amp;Лише нові</translation>
    </message>
    <message>
        <location line="+1"/>
        <location filename="../src/app/gui/reader_window_inbox.cc" line="-182"/>
        <source>&amp;Delete...</source>
        <translation>&amp;Видалити...</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Delete submission</source>
        <translation>Видалити матеріал</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>Connection</source>
        <translation>З&apos;єднання</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>New submissions</source>
        <translation>Нові матеріали</translation>
    </message>
    <message>
        <location line="+8"/>
        <location line="+58"/>
        <source>Public key</source>
        <extracomment>The key sources encrypt their submissions to.</extracomment>
        <translation>Відкритий ключ</translation>
    </message>
    <message>
        <location line="-54"/>
        <location line="+57"/>
        <source>Nym inbox address</source>
        <extracomment>The address on the Nym mixnet (the network that hides who sends) that sources send their submissions to. Nym is a name.</extracomment>
        <translation>Адреса скриньки Nym</translation>
    </message>
    <message>
        <location line="-55"/>
        <location filename="../src/app/gui/reader_window_view.cc" line="+1"/>
        <source>(appears here once connected)</source>
        <translation>(з&apos;явиться тут після підключення)</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Loopback notice</source>
        <extracomment>Names for screen readers: the notice that this build receives only on this machine (through a test stand-in for the Nym network)...</extracomment>
        <translation>Повідомлення про локальний тестовий режим</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>New key notice</source>
        <extracomment>...the notice that a new secret key was made and must be backed up...</extracomment>
        <translation>Повідомлення про новий ключ</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Inbox folder</source>
        <extracomment>...and the folder where submissions are stored.</extracomment>
        <translation>Тека скриньки</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>About this submission</source>
        <translation>Про цей матеріал</translation>
    </message>
    <message>
        <location line="+11"/>
        <location line="+146"/>
        <location line="+130"/>
        <location line="+69"/>
        <location line="+50"/>
        <source>error: %1</source>
        <extracomment>An entry of the Events list; %1 is the cause, as the system gave it.</extracomment>
        <translation>помилка: %1</translation>
    </message>
    <message>
        <location line="-346"/>
        <location line="+1"/>
        <source>Content</source>
        <translation>Вміст</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Events</source>
        <translation>Події</translation>
    </message>
    <message>
        <location line="+58"/>
        <source>Inbox address: %1</source>
        <extracomment>An entry of the Events list. The inbox address is the Nym address sources send their submissions to; %1 is that address.</extracomment>
        <translation>Адреса скриньки: %1</translation>
    </message>
    <message numerus="yes">
        <location line="+12"/>
        <source>Attachment saved: %1 (%2 bytes)</source>
        <extracomment>An entry of the Events list: %1 is the file&apos;s name, %2 its size in bytes.</extracomment>
        <translation>
            <numerusform>Вкладення збережено: %1 (%2 байт)</numerusform>
            <numerusform>Вкладення збережено: %1 (%2 байти)</numerusform>
            <numerusform>Вкладення збережено: %1 (%2 байтів)</numerusform>
        </translation>
    </message>
    <message>
        <location line="+38"/>
        <location filename="../src/app/gui/reader_window_view.cc" line="+12"/>
        <source>Failed to start: %1</source>
        <extracomment>%1 is the cause, as the system gave it.</extracomment>
        <translation>Не вдалося запустити: %1</translation>
    </message>
    <message>
        <location line="+26"/>
        <location filename="../src/app/gui/reader_window_view.cc" line="-136"/>
        <source>Submissions saved to: %1</source>
        <extracomment>%1 is the inbox folder, where messages and attachments are stored.</extracomment>
        <translation>Матеріали зберігаються в: %1</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>This build carries the loopback stand-in for nym-client: submissions travel only on this machine, not through the mixnet.</source>
        <extracomment>A warning. nym-client is the program that connects to the Nym mixnet, the network that hides who sends; the loopback stand-in is a test replacement for it, so nothing from the outside arrives.</extracomment>
        <translation>У цій збірці замість nym-client працює локальна заглушка (loopback): матеріали передаються лише в межах цього комп&apos;ютера, а не через мікс-мережу.</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>A new key was made and saved to %1. Losing this file loses every submission sent to its public key: back it up now to a safe place, then deploy the public key above in quorvel-server.</source>
        <extracomment>A warning. %1 is the file of the new secret key; quorvel-server is the program that hands the public key to sources.</extracomment>
        <translation>Створено новий ключ, його збережено в %1. Втративши цей файл, ви втратите всі матеріали, надіслані на його відкритий ключ: негайно створіть його резервну копію в надійному місці, потім встановіть наведений вище відкритий ключ у quorvel-server.</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Weak confinement: %1. A newer kernel closes this; -require-confinement refuses to run like this.</source>
        <extracomment>A warning. Confinement is the sandbox the receiving part runs in (Landlock, seccomp); %1 says what it lacks. -require-confinement is a command-line option and stays as it is.</extracomment>
        <translation>Слабка ізоляція: %1. У новішому ядрі це виправлено; з параметром -require-confinement програма в такому режимі не запускається.</translation>
    </message>
    <message>
        <location line="+65"/>
        <source>New submission: %1</source>
        <extracomment>An entry of the Events list; %1 is the name of the submission&apos;s text file.</extracomment>
        <translation>Новий матеріал: %1</translation>
    </message>
    <message>
        <location line="+61"/>
        <source>Not stored whole: part of what the source sent (attachments over the limit, a block that did not decode or could not be written, or text outside the attachments) is only in the whole submission text, kept in %1. It is listed with the attachments.</source>
        <extracomment>%1 is the name of the file that keeps everything the source sent.</extracomment>
        <translation>Збережено не повністю: частина надісланого джерелом (вкладення понад ліміт, блок, який не вдалося декодувати чи записати, або текст поза вкладеннями) є лише в повному тексті матеріалу, збереженому в %1. Цей файл наведено в списку вкладень.</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>These files share a time stamp with several submissions; which one they belong to is not known.</source>
        <translation>Ці файли мають ту саму позначку часу, що й кілька матеріалів; до якого з них вони належать, невідомо.</translation>
    </message>
    <message>
        <location line="+2"/>
        <location line="+15"/>
        <source>The text file of this submission was deleted.</source>
        <translation>Текстовий файл цього матеріалу видалено.</translation>
    </message>
    <message>
        <location line="-7"/>
        <source>Showing the first %1 KiB of %2. The whole text is %3, listed with the attachments.</source>
        <extracomment>%1 is a number of KiB, %2 the text&apos;s whole size, %3 its file&apos;s name.</extracomment>
        <translation>Показано перші %1 КіБ з %2. Повний текст — у файлі %3, його наведено в списку вкладень.</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>error reading %1: %2</source>
        <extracomment>%1 is a file, %2 the cause, as the system gave it.</extracomment>
        <translation>помилка читання %1: %2</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>This submission was deleted from the inbox folder.</source>
        <translation>Цей матеріал видалено з теки скриньки.</translation>
    </message>
    <message>
        <location filename="../src/app/gui/reader_window_alarms.cc" line="-73"/>
        <source>Receiving stopped</source>
        <translation>Приймання зупинено</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Try again</source>
        <translation>&amp;Повторити</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Start receiving again</source>
        <translation>Знову почати приймання</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>&amp;Receive here</source>
        <translation>Приймати т&amp;ут</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Start receiving in this window</source>
        <translation>Почати приймання в цьому вікні</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Inbox address changed</source>
        <translation>Адреса скриньки змінилася</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Copy &amp;new address</source>
        <translation>Копіювати &amp;нову адресу</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Copy the new inbox address</source>
        <translation>Копіювати нову адресу скриньки</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>D&amp;ismiss</source>
        <translation>&amp;Сховати</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Dismiss the address change</source>
        <translation>Сховати повідомлення про зміну адреси</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Weak confinement</source>
        <translation>Слабка ізоляція</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>%1
Submissions sent to the inbox address do not reach this reader until it receives again. Try again, or restart the reader.</source>
        <extracomment>A warning banner. %1 is the connection&apos;s state. The inbox address is the Nym address sources send their submissions to.</extracomment>
        <translation>%1
Матеріали, надіслані на адресу скриньки, не потраплять до цього приймача, доки він знову не почне приймання. Натисніть «Повторити» або перезапустіть Quorvel Reader.</translation>
    </message>
    <message>
        <location line="+8"/>
        <location filename="../src/app/gui/reader_window_view.cc" line="+26"/>
        <location line="+53"/>
        <source>Not receiving: this address reaches no running reader.</source>
        <extracomment>The inbox address&apos;s tooltip while nothing receives.</extracomment>
        <translation>Приймання не відбувається: ця адреса не веде до жодного запущеного приймача.</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>The inbox address has changed. Sources must be given the new one: %1
The old one no longer reaches this reader: %2</source>
        <extracomment>A warning banner. %1 is the new inbox address (the Nym address sources send to), %2 the old one.</extracomment>
        <translation>Адреса скриньки змінилася. Джерелам треба повідомити нову адресу: %1
Стара адреса більше не веде до цього приймача: %2</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>The inbox address has changed: sources must be given the new address %1; %2 no longer reaches this reader.</source>
        <extracomment>An entry of the Events list. %1 is the new inbox address, %2 the old one.</extracomment>
        <translation>Адреса скриньки змінилася: джерелам треба повідомити нову адресу %1; адреса %2 більше не веде до цього приймача.</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Starting the reader again...</source>
        <translation>Повторний запуск приймача...</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Trying again: starting the reader anew.</source>
        <translation>Повторна спроба: приймач запускається заново.</translation>
    </message>
    <message>
        <location line="+36"/>
        <source>Failed to start again: %1</source>
        <extracomment>%1 is the cause, as the system gave it.</extracomment>
        <translation>Не вдалося запустити знову: %1</translation>
    </message>
    <message>
        <location filename="../src/app/gui/reader_window_inbox.cc" line="-44"/>
        <source>Delete submission?</source>
        <extracomment>The title of the question before a submission&apos;s files are deleted.</extracomment>
        <translation>Видалити матеріал?</translation>
    </message>
    <message numerus="yes">
        <location line="+8"/>
        <source>and %n more (Show Details...)</source>
        <extracomment>After the first names of the files to delete: how many more there are. &quot;Show Details...&quot; names the dialog&apos;s own button; use its translation.</extracomment>
        <translation>
            <numerusform>і ще %n (Показати деталі...)</numerusform>
            <numerusform>і ще %n (Показати деталі...)</numerusform>
            <numerusform>і ще %n (Показати деталі...)</numerusform>
        </translation>
    </message>
    <message>
        <location line="+5"/>
        <source>&amp;Delete</source>
        <translation>&amp;Видалити</translation>
    </message>
    <message>
        <location line="+12"/>
        <location line="+45"/>
        <source>Submissions</source>
        <translation>Матеріали</translation>
    </message>
    <message>
        <location line="-31"/>
        <source>Mark as &amp;new</source>
        <translation>Позначити як &amp;новий</translation>
    </message>
    <message>
        <location line="+15"/>
        <location line="+1"/>
        <source>Search texts</source>
        <translation>Пошук у текстах</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>New only</source>
        <translation>Лише нові</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>List only the submissions not opened yet</source>
        <translation>Показувати лише ще не відкриті матеріали</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Search</source>
        <translation>Пошук</translation>
    </message>
    <message>
        <location line="+84"/>
        <location line="+15"/>
        <source>Searching...</source>
        <translation>Пошук...</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Nothing found</source>
        <extracomment>The outcome of a search of the submissions&apos; texts.</extracomment>
        <translation>Нічого не знайдено</translation>
    </message>
    <message numerus="yes">
        <location line="+1"/>
        <source>%n submission(s) found</source>
        <translation>
            <numerusform>Знайдено %n матеріал</numerusform>
            <numerusform>Знайдено %n матеріали</numerusform>
            <numerusform>Знайдено %n матеріалів</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+19"/>
        <source>These %n files of the submission will be removed from the inbox folder for good:</source>
        <extracomment>A warning before deleting, followed by the files&apos; names. The inbox folder is where the submissions are stored.</extracomment>
        <translation>
            <numerusform>%n файл матеріалу буде остаточно видалено з теки скриньки:</numerusform>
            <numerusform>%n файли матеріалу буде остаточно видалено з теки скриньки:</numerusform>
            <numerusform>%n файлів матеріалу буде остаточно видалено з теки скриньки:</numerusform>
        </translation>
    </message>
    <message>
        <location line="+17"/>
        <source>inbox index: %1</source>
        <extracomment>%1 is the cause, as the system gave it. The inbox index is the list of which files belong to which submission.</extracomment>
        <translation>індекс скриньки: %1</translation>
    </message>
    <message numerus="yes">
        <location line="+7"/>
        <source>Deleted %n file(s) of the submission received %1.</source>
        <extracomment>An entry of the Events list; %1 is when the submission was received.</extracomment>
        <translation>
            <numerusform>Видалено %n файл матеріалу, отриманого %1.</numerusform>
            <numerusform>Видалено %n файли матеріалу, отриманого %1.</numerusform>
            <numerusform>Видалено %n файлів матеріалу, отриманого %1.</numerusform>
        </translation>
    </message>
    <message>
        <location line="+6"/>
        <source>error: could not delete: %1</source>
        <extracomment>An entry of the Events list; %1 is the cause, as the system gave it.</extracomment>
        <translation>помилка: не вдалося видалити: %1</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Not all of the submission could be deleted:
%1</source>
        <extracomment>%1 is the list of causes, one a line.</extracomment>
        <translation>Матеріал видалено не повністю:
%1</translation>
    </message>
    <message>
        <location filename="../src/app/gui/reader_window_view.cc" line="-75"/>
        <source>Another quorvel-reader receives into this inbox: this window shows it without receiving.</source>
        <extracomment>An entry of the Events list. quorvel-reader is the program&apos;s name and stays as it is; the inbox is the folder the submissions are stored in.</extracomment>
        <translation>У цю скриньку вже приймає інший quorvel-reader: це вікно показує її, не приймаючи матеріалів.</translation>
    </message>
    <message>
        <location line="+28"/>
        <source>Background reader: another quorvel-reader holds this inbox.</source>
        <extracomment>The connection&apos;s state. The background reader is a quorvel-reader run as a service, without a window.</extracomment>
        <translation>Фоновий приймач: цю скриньку зайняв інший quorvel-reader.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Not receiving: no reader receives into this inbox.</source>
        <translation>Приймання не відбувається: жоден приймач не приймає в цю скриньку.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The background reader has ended: submissions sent to the inbox address do not reach this inbox until a reader receives again. Receive here, or start the reader service again.</source>
        <extracomment>A warning banner. &quot;Receive here&quot; names the banner&apos;s button; use its translation.</extracomment>
        <translation>Фоновий приймач завершив роботу: матеріали, надіслані на адресу скриньки, не потраплять до цієї скриньки, доки якийсь приймач знову не почне приймання. Натисніть «Приймати тут» або знову запустіть службу приймача.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>The background reader has ended: nothing is received now.</source>
        <translation>Фоновий приймач завершив роботу: зараз нічого не приймається.</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Background reader: %1</source>
        <extracomment>The connection&apos;s state (%1) of the reader run as a service, without a window.</extracomment>
        <translation>Фоновий приймач: %1</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%1 Receiving since %2.</source>
        <extracomment>%1 is the line so far, %2 a time.</extracomment>
        <translation>%1 Приймання триває з %2.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%1 Last submission %2.</source>
        <extracomment>%1 is the line so far, %2 the time the last submission arrived.</extracomment>
        <translation>%1 Останній матеріал отримано %2.</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>The background reader has stopped receiving: submissions sent to the inbox address do not reach this inbox until a reader receives again. Restart the reader service, or end it and receive here.</source>
        <extracomment>A warning banner.</extracomment>
        <translation>Фоновий приймач припинив приймання: матеріали, надіслані на адресу скриньки, не потраплять до цієї скриньки, доки якийсь приймач знову не почне приймання. Перезапустіть службу приймача або зупиніть її й приймайте тут.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>The background reader has stopped receiving.</source>
        <translation>Фоновий приймач припинив приймання.</translation>
    </message>
    <message>
        <location line="+25"/>
        <source>Starting to receive in this window...</source>
        <translation>Запуск приймання в цьому вікні...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Receive here: starting a reader in this window.</source>
        <translation>Приймати тут: запуск приймача в цьому вікні.</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Another quorvel-reader took the inbox meanwhile: this window goes on viewing it.</source>
        <translation>Тим часом скриньку зайняв інший quorvel-reader: це вікно й далі її переглядає.</translation>
    </message>
    <message>
        <location filename="../src/app/gui/window_parts.cc" line="+32"/>
        <source>Connected -- waiting for submissions.</source>
        <extracomment>The connection&apos;s state. A submission is one message a source sent.</extracomment>
        <translation>Підключено — очікування матеріалів.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Reconnecting to nym-client...</source>
        <extracomment>The connection&apos;s state. nym-client is the program that connects to the Nym mixnet; its name stays as it is.</extracomment>
        <translation>Повторне підключення до nym-client...</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Stopped -- not receiving submissions.</source>
        <translation>Зупинено — матеріали не приймаються.</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>%1 %2</source>
        <extracomment>The connection&apos;s state (%1), then what the system said about it (%2).</extracomment>
        <translation>%1 %2</translation>
    </message>
</context>
</TS>
