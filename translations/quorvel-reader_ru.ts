<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru" sourcelanguage="en">
<context>
    <name>quorvel::app::AttachmentPanel</name>
    <message>
        <location filename="../src/app/gui/attachment_panel.cc" line="+30"/>
        <source>deleted</source>
        <extracomment>Shown in place of an attachment&apos;s size: its file was deleted.</extracomment>
        <translation>удалён</translation>
    </message>
    <message numerus="yes">
        <location line="+3"/>
        <source>%1 byte(s)</source>
        <extracomment>An attachment&apos;s size; %1 is the number of bytes.</extracomment>
        <translation>
            <numerusform>%1 байт</numerusform>
            <numerusform>%1 байта</numerusform>
            <numerusform>%1 байт</numerusform>
        </translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Open attachment?</source>
        <extracomment>The title of the warning before an attachment is opened.</extracomment>
        <translation>Открыть вложение?</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>&quot;%1&quot; came from an anonymous source.</source>
        <extracomment>A warning before an attachment is opened; %1 is the file&apos;s name as the source gave it. Anonymous source: a person who sent the submission without saying who they are.</extracomment>
        <translation>Файл «%1» получен от анонимного источника.</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>A file from an unknown sender may attack the computer that opens it, and may tell its sender your address the moment it opens. It cannot be opened in a sandbox here: %1

It is safer to open it on a computer that is offline, or in a disposable virtual machine.</source>
        <extracomment>A warning before an attachment is opened where no sandbox is at hand; %1 says why not. A sandbox is a confinement that keeps the program opening the file away from the network and the recipient&apos;s files. This warning must stay as clear as the English: a hostile file can harm the recipient or reveal their address.</extracomment>
        <translation>Файл от неизвестного отправителя может атаковать компьютер, на котором его открывают, и в момент открытия сообщить отправителю ваш IP-адрес. Здесь его нельзя открыть в песочнице: %1

Безопаснее открыть его на компьютере, отключённом от сети, или в одноразовой виртуальной машине.</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>A file from an unknown sender may attack the computer that opens it, and may tell its sender your address the moment it opens.

In the sandbox, its application runs without network, without your files and without the session bus, and ends when this window closes. It cannot read your screen or other windows, nor type into them.

The sandbox cannot stop what the file shows you: distrust its links and instructions. Its application still draws its own windows, and may read and change what you copy while one of them has the focus. A computer that is offline, or a disposable virtual machine, is safer still.</source>
        <extracomment>A warning before an attachment is opened. The sandbox is a confinement that keeps the program opening the file away from the network, the recipient&apos;s files and the session bus (the desktop&apos;s message channel). This warning must stay as clear as the English: a hostile file can harm the recipient or reveal their address.</extracomment>
        <translation>Файл от неизвестного отправителя может атаковать компьютер, на котором его открывают, и в момент открытия сообщить отправителю ваш IP-адрес.

В песочнице программа, открывающая файл, работает без сети, без доступа к вашим файлам и без сеансовой шины и завершается при закрытии этого окна. Она не может ни читать ваш экран и другие окна, ни вводить в них текст.

Песочница не защищает от того, что файл вам показывает: не доверяйте его ссылкам и инструкциям. Программа по-прежнему рисует собственные окна и, пока одно из них в фокусе, может читать и изменять то, что вы копируете (буфер обмена). Компьютер, отключённый от сети, или одноразовая виртуальная машина ещё безопаснее.</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Open without sandbox?</source>
        <extracomment>The title of the second warning, before a file is opened unconfined.</extracomment>
        <translation>Открыть без песочницы?</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Open &quot;%1&quot; without the sandbox?</source>
        <extracomment>%1 is the file&apos;s name as the source gave it.</extracomment>
        <translation>Открыть «%1» без песочницы?</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Its application will run with all your rights: it can read and change your files, use the network and tell the sender your address, and it keeps running after this window closes.</source>
        <extracomment>A warning: this must stay as clear as the English.</extracomment>
        <translation>Программа для этого файла будет работать со всеми вашими правами: она сможет читать и изменять ваши файлы, пользоваться сетью и сообщить отправителю ваш IP-адрес, а после закрытия этого окна продолжит работать.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Open without sandbox</source>
        <translation>Открыть без песочницы</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Open in &amp;sandbox</source>
        <translation>Открыть в &amp;песочнице</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Open &amp;without sandbox...</source>
        <translation>Открыть &amp;без песочницы...</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>&amp;Open...</source>
        <translation>&amp;Открыть...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Show in &amp;folder</source>
        <translation>Показать в &amp;папке</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Export...</source>
        <translation>&amp;Экспорт...</translation>
    </message>
    <message>
        <location line="+6"/>
        <location line="+6"/>
        <source>Attachments</source>
        <translation>Вложения</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Open attachment</source>
        <translation>Открыть вложение</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Open the selected attachment, after a warning</source>
        <translation>Открыть выбранное вложение (после предупреждения)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Show attachment in folder</source>
        <translation>Показать вложение в папке</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Open the inbox folder in the file manager</source>
        <translation>Открыть папку ящика в файловом менеджере</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Export submission</source>
        <translation>Экспортировать материал</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Copy this submission&apos;s files to a folder, with their metadata removed</source>
        <extracomment>Metadata: what a file says about itself beside its content (author, device, GPS position, edit history), which can identify a source.</extracomment>
        <translation>Скопировать файлы этого материала в папку, удалив из них метаданные</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Open...</source>
        <translation>Открыть...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Show in folder</source>
        <translation>Показать в папке</translation>
    </message>
    <message>
        <location line="+53"/>
        <source>The sandboxed viewer of %1 ended with status %2</source>
        <extracomment>An entry of the Events list: %1 is a file&apos;s name, %2 an exit status.</extracomment>
        <translation>Программа просмотра %1 в песочнице завершилась с кодом %2</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>The sandboxed viewer of %1 ended with status %2: %3</source>
        <extracomment>An entry of the Events list: %1 is a file&apos;s name, %2 an exit status, %3 the viewer&apos;s last line of output.</extracomment>
        <translation>Программа просмотра %1 в песочнице завершилась с кодом %2: %3</translation>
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
        <translation>Не удалось открыть %1: %2</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Could not open attachment</source>
        <translation>Не удалось открыть вложение</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&quot;%1&quot; could not be opened: %2</source>
        <extracomment>%1 is a file&apos;s name, %2 the cause, as the system gave it.</extracomment>
        <translation>Не удалось открыть «%1»: %2</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Opened %1 in the sandbox with %2</source>
        <extracomment>An entry of the Events list: %1 is a file&apos;s name, %2 the program that opened it.</extracomment>
        <translation>Файл %1 открыт в песочнице программой %2</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Opened %1 without the sandbox with %2</source>
        <translation>Файл %1 открыт без песочницы программой %2</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>Show in folder: %1</source>
        <extracomment>%1 is the cause, as the system gave it.</extracomment>
        <translation>Показать в папке: %1</translation>
    </message>
    <message>
        <location filename="../src/app/gui/folder_warning.cc" line="+12"/>
        <source>Show in folder?</source>
        <extracomment>The title of the warning before the inbox folder is shown in the file manager.</extracomment>
        <translation>Показать в папке?</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>The file manager may make previews of the files in the inbox folder.</source>
        <extracomment>A warning. The inbox folder is where the submissions are stored.</extracomment>
        <translation>Файловый менеджер может создавать миниатюры файлов из папки ящика.</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>To draw a thumbnail, a file manager reads a file much as opening it would, and a file from an anonymous source may be made to attack the program that reads it. Turn off previews in the file manager first, or look at the folder on a computer that is offline.

This is asked once per run.</source>
        <extracomment>A warning: this must stay as clear as the English. Previews (thumbnails) of a hostile file can attack the program that draws them.</extracomment>
        <translation>Чтобы нарисовать миниатюру, файловый менеджер читает файл почти так же, как при открытии, а файл от анонимного источника может быть изготовлен специально для атаки на программу, которая его читает. Сначала отключите миниатюры в файловом менеджере или просматривайте папку на компьютере, отключённом от сети.

Этот вопрос задаётся один раз за запуск программы.</translation>
    </message>
    <message>
        <location line="+25"/>
        <source>&amp;Show folder</source>
        <translation>&amp;Показать папку</translation>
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
        <translation>Прочитать метаданные &amp;без песочницы</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Remove metadata</source>
        <translation>&amp;Удалить метаданные</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>&amp;Choose folder...</source>
        <translation>&amp;Выбрать папку...</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>&amp;Export</source>
        <translation>&amp;Экспортировать</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Close</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Export submission</source>
        <translation>Экспорт материала</translation>
    </message>
    <message numerus="yes">
        <location line="+20"/>
        <source>Copies this submission&apos;s %n files to a folder you choose. Metadata inside a file (author, device, GPS position, edit history) can identify a source: with &quot;Remove metadata&quot;, each file is cleaned on its way out. The files in the inbox are not changed.</source>
        <extracomment>&quot;Remove metadata&quot; names the check box below; use its translation. The inbox is the folder the submissions are stored in.</extracomment>
        <translation>
            <numerusform>Копирует %n файл этого материала в выбранную вами папку. Метаданные внутри файла (автор, устройство, GPS-координаты, история правок) могут раскрыть личность источника: с флажком «Удалить метаданные» каждый файл очищается при экспорте. Файлы в ящике не изменяются.</numerusform>
            <numerusform>Копирует %n файла этого материала в выбранную вами папку. Метаданные внутри файла (автор, устройство, GPS-координаты, история правок) могут раскрыть личность источника: с флажком «Удалить метаданные» каждый файл очищается при экспорте. Файлы в ящике не изменяются.</numerusform>
            <numerusform>Копирует %n файлов этого материала в выбранную вами папку. Метаданные внутри файла (автор, устройство, GPS-координаты, история правок) могут раскрыть личность источника: с флажком «Удалить метаданные» каждый файл очищается при экспорте. Файлы в ящике не изменяются.</numerusform>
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
        <translation>Метаданные</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Files and their metadata</source>
        <translation>Файлы и их метаданные</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>No folder chosen</source>
        <translation>Папка не выбрана</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Destination folder</source>
        <translation>Папка назначения</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>bubblewrap is not usable here, so mat2 cannot read these files in a sandbox, and has not read them. If you go on with &quot;Read metadata without sandbox&quot;, mat2 reads each file outside a sandbox, to list its metadata and again to remove it on export: a booby-trapped file could then attack this computer. Untick &quot;Remove metadata&quot; to export the files as they are instead, or install bubblewrap with &quot;apt install bubblewrap&quot;.</source>
        <extracomment>A warning: this must stay as clear as the English. bubblewrap and mat2 are programs&apos; names; &quot;apt install bubblewrap&quot; is a command. &quot;Read metadata without sandbox&quot; and &quot;Remove metadata&quot; name this dialog&apos;s button and check box; use their translations.</extracomment>
        <translation>bubblewrap здесь недоступен, поэтому mat2 не может прочитать эти файлы в песочнице и не читал их. Если вы продолжите кнопкой «Прочитать метаданные без песочницы», mat2 будет читать каждый файл вне песочницы: чтобы показать его метаданные и ещё раз — чтобы удалить их при экспорте. Файл-ловушка сможет тогда атаковать этот компьютер. Вместо этого можно снять флажок «Удалить метаданные» и экспортировать файлы как есть или установить bubblewrap командой «apt install bubblewrap».</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>%1 Without it, files are exported as they are.</source>
        <extracomment>%1 says why mat2, the program that removes metadata, cannot be used.</extracomment>
        <translation>%1 Без него файлы экспортируются как есть.</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>not examined</source>
        <extracomment>What is known of a file&apos;s metadata.</extracomment>
        <translation>не проверено</translation>
    </message>
    <message>
        <location line="+0"/>
        <location line="+56"/>
        <source>examining...</source>
        <translation>проверка...</translation>
    </message>
    <message>
        <location line="-51"/>
        <source>&amp;Destination:</source>
        <translation>Папка &amp;назначения:</translation>
    </message>
    <message>
        <location line="+47"/>
        <source>bubblewrap is not usable here, so mat2 reads the files outside a sandbox: a booby-trapped file could attack this computer. Install it with &quot;apt install bubblewrap&quot;.</source>
        <extracomment>A warning: this must stay as clear as the English. bubblewrap and mat2 are programs&apos; names; &quot;apt install bubblewrap&quot; is a command.</extracomment>
        <translation>bubblewrap здесь недоступен, поэтому mat2 читает файлы вне песочницы: файл-ловушка может атаковать этот компьютер. Установите bubblewrap командой «apt install bubblewrap».</translation>
    </message>
    <message>
        <location line="+36"/>
        <source>mat2 cannot read it: %1</source>
        <extracomment>%1 is the cause, as mat2 gave it.</extracomment>
        <translation>mat2 не может прочитать файл: %1</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Metadata listed. Choose a folder and export.</source>
        <translation>Метаданные прочитаны. Выберите папку и экспортируйте.</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>Cannot be cleaned: %1. Held back; tick to export it with its metadata.</source>
        <extracomment>%1 is why mat2 cannot remove the file&apos;s metadata.</extracomment>
        <translation>Не удаётся очистить: %1. Файл отложен; отметьте его, чтобы экспортировать вместе с метаданными.</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>No metadata found</source>
        <translation>Метаданные не найдены</translation>
    </message>
    <message numerus="yes">
        <location line="+3"/>
        <source>%n metadata entries, removed on export</source>
        <translation>
            <numerusform>Записей метаданных: %n — будут удалены при экспорте</numerusform>
            <numerusform>Записей метаданных: %n — будут удалены при экспорте</numerusform>
            <numerusform>Записей метаданных: %n — будут удалены при экспорте</numerusform>
        </translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Export to folder</source>
        <translation>Экспорт в папку</translation>
    </message>
    <message>
        <location line="+73"/>
        <source>Exporting %1 of %2: %3</source>
        <extracomment>%1 counts the files, %2 is how many there are, %3 the file&apos;s name.</extracomment>
        <translation>Экспорт %1 из %2: %3</translation>
    </message>
    <message>
        <location line="+59"/>
        <source>Exported, cleaned</source>
        <translation>Экспортирован, очищен</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Exported with its metadata</source>
        <translation>Экспортирован вместе с метаданными</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>%1 as %2</source>
        <extracomment>A file&apos;s name (%1), then the new name it was saved under (%2).</extracomment>
        <translation>%1 как %2</translation>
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
            <numerusform>Экспортировано %1 из %n файла в папку %2.</numerusform>
            <numerusform>Экспортировано %1 из %n файлов в папку %2.</numerusform>
            <numerusform>Экспортировано %1 из %n файлов в папку %2.</numerusform>
        </translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Left uncleaned, with their metadata: %1.</source>
        <translation>Не очищены, экспортированы вместе с метаданными: %1.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Held back, as mat2 cannot clean them: %1. Tick them to export them as they are.</source>
        <translation>Отложены, так как mat2 не может их очистить: %1. Отметьте их, чтобы экспортировать как есть.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Saved under a new name, as the name was taken: %1.</source>
        <translation>Сохранены под новым именем, так как имя было занято: %1.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Not exported: %1.</source>
        <translation>Не экспортированы: %1.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Export finished.</source>
        <translation>Экспорт завершён.</translation>
    </message>
</context>
<context>
    <name>quorvel::app::InboxModel</name>
    <message>
        <location filename="../src/app/gui/inbox_model.cc" line="+61"/>
        <location line="+91"/>
        <source>(text file deleted)</source>
        <translation>(текстовый файл удалён)</translation>
    </message>
    <message>
        <location line="-47"/>
        <source>Received</source>
        <extracomment>Column headings of the list of submissions: when each arrived, the start of its text, how many attachments it has, its size.</extracomment>
        <translation>Получен</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Text</source>
        <translation>Текст</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Attachments</source>
        <translation>Вложения</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Size</source>
        <translation>Размер</translation>
    </message>
    <message>
        <location line="+39"/>
        <source>(files without a known submission)</source>
        <extracomment>In place of a submission&apos;s text: files whose submission is not known.</extracomment>
        <translation>(файлы неизвестного материала)</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>[not stored whole]  %1</source>
        <extracomment>A mark before a submission&apos;s text (%1): part of what the source sent is kept only in a file of the whole submission.</extracomment>
        <translation>[сохранён не целиком]  %1</translation>
    </message>
    <message numerus="yes">
        <location line="+6"/>
        <source>%n byte(s)</source>
        <extracomment>A submission&apos;s size, under 1 KiB.</extracomment>
        <translation>
            <numerusform>%n байт</numerusform>
            <numerusform>%n байта</numerusform>
            <numerusform>%n байт</numerusform>
        </translation>
    </message>
    <message>
        <location line="+23"/>
        <source>New: %1</source>
        <extracomment>What a screen reader says of a submission not opened yet; %1 is when it arrived.</extracomment>
        <translation>Новый: %1</translation>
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
            <numerusform>Поступил материал. %n новый материал.</numerusform>
            <numerusform>Поступил материал. %n новых материала.</numerusform>
            <numerusform>Поступил материал. %n новых материалов.</numerusform>
        </translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Receiving has stopped. Open the reader to try again.</source>
        <extracomment>A desktop notification.</extracomment>
        <translation>Приём остановлен. Откройте Quorvel Reader, чтобы попробовать снова.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>The inbox address has changed. Open the reader to see what to do.</source>
        <extracomment>A desktop notification. The inbox address is the Nym address sources send their submissions to.</extracomment>
        <translation>Адрес ящика изменился. Откройте Quorvel Reader, чтобы узнать, что делать.</translation>
    </message>
    <message>
        <location filename="../src/app/gui/reader_window.cc" line="-96"/>
        <source>No new submissions</source>
        <extracomment>The count beside the title. A submission is one message a source sent, with its attachments; new ones have not been opened yet.</extracomment>
        <translation>Нет новых материалов</translation>
    </message>
    <message numerus="yes">
        <location line="+2"/>
        <source>%n new submission(s)</source>
        <extracomment>The count beside the title, of submissions not opened yet.</extracomment>
        <translation>
            <numerusform>%n новый материал</numerusform>
            <numerusform>%n новых материала</numerusform>
            <numerusform>%n новых материалов</numerusform>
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
        <translation>Копировать &amp;ключ</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Copy public key</source>
        <translation>Копировать открытый ключ</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Copy &amp;address</source>
        <extracomment>The inbox address is the Nym address sources send their submissions to.</extracomment>
        <translation>Копировать &amp;адрес</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Copy inbox address</source>
        <translation>Копировать адрес ящика</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Ne&amp;w only</source>
        <translation>&amp;Только новые</translation>
    </message>
    <message>
        <location line="+1"/>
        <location filename="../src/app/gui/reader_window_inbox.cc" line="-182"/>
        <source>&amp;Delete...</source>
        <translation>&amp;Удалить...</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Delete submission</source>
        <translation>Удалить материал</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>Connection</source>
        <translation>Соединение</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>New submissions</source>
        <translation>Новые материалы</translation>
    </message>
    <message>
        <location line="+8"/>
        <location line="+58"/>
        <source>Public key</source>
        <extracomment>The key sources encrypt their submissions to.</extracomment>
        <translation>Открытый ключ</translation>
    </message>
    <message>
        <location line="-54"/>
        <location line="+57"/>
        <source>Nym inbox address</source>
        <extracomment>The address on the Nym mixnet (the network that hides who sends) that sources send their submissions to. Nym is a name.</extracomment>
        <translation>Адрес ящика Nym</translation>
    </message>
    <message>
        <location line="-55"/>
        <location filename="../src/app/gui/reader_window_view.cc" line="+1"/>
        <source>(appears here once connected)</source>
        <translation>(появится здесь после подключения)</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Loopback notice</source>
        <extracomment>Names for screen readers: the notice that this build receives only on this machine (through a test stand-in for the Nym network)...</extracomment>
        <translation>Уведомление о локальном тестовом режиме</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>New key notice</source>
        <extracomment>...the notice that a new secret key was made and must be backed up...</extracomment>
        <translation>Уведомление о новом ключе</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Inbox folder</source>
        <extracomment>...and the folder where submissions are stored.</extracomment>
        <translation>Папка ящика</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>About this submission</source>
        <translation>Об этом материале</translation>
    </message>
    <message>
        <location line="+11"/>
        <location line="+146"/>
        <location line="+130"/>
        <location line="+69"/>
        <location line="+50"/>
        <source>error: %1</source>
        <extracomment>An entry of the Events list; %1 is the cause, as the system gave it.</extracomment>
        <translation>ошибка: %1</translation>
    </message>
    <message>
        <location line="-346"/>
        <location line="+1"/>
        <source>Content</source>
        <translation>Содержимое</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Events</source>
        <translation>События</translation>
    </message>
    <message>
        <location line="+58"/>
        <source>Inbox address: %1</source>
        <extracomment>An entry of the Events list. The inbox address is the Nym address sources send their submissions to; %1 is that address.</extracomment>
        <translation>Адрес ящика: %1</translation>
    </message>
    <message numerus="yes">
        <location line="+12"/>
        <source>Attachment saved: %1 (%2 bytes)</source>
        <extracomment>An entry of the Events list: %1 is the file&apos;s name, %2 its size in bytes.</extracomment>
        <translation>
            <numerusform>Вложение сохранено: %1 (%2 байт)</numerusform>
            <numerusform>Вложение сохранено: %1 (%2 байта)</numerusform>
            <numerusform>Вложение сохранено: %1 (%2 байт)</numerusform>
        </translation>
    </message>
    <message>
        <location line="+38"/>
        <location filename="../src/app/gui/reader_window_view.cc" line="+12"/>
        <source>Failed to start: %1</source>
        <extracomment>%1 is the cause, as the system gave it.</extracomment>
        <translation>Не удалось запустить: %1</translation>
    </message>
    <message>
        <location line="+26"/>
        <location filename="../src/app/gui/reader_window_view.cc" line="-136"/>
        <source>Submissions saved to: %1</source>
        <extracomment>%1 is the inbox folder, where messages and attachments are stored.</extracomment>
        <translation>Материалы сохраняются в: %1</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>This build carries the loopback stand-in for nym-client: submissions travel only on this machine, not through the mixnet.</source>
        <extracomment>A warning. nym-client is the program that connects to the Nym mixnet, the network that hides who sends; the loopback stand-in is a test replacement for it, so nothing from the outside arrives.</extracomment>
        <translation>В этой сборке вместо nym-client работает локальная заглушка (loopback): материалы передаются только в пределах этого компьютера, а не через микс-сеть.</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>A new key was made and saved to %1. Losing this file loses every submission sent to its public key: back it up now to a safe place, then deploy the public key above in quorvel-server.</source>
        <extracomment>A warning. %1 is the file of the new secret key; quorvel-server is the program that hands the public key to sources.</extracomment>
        <translation>Создан новый ключ, он сохранён в %1. Потеряв этот файл, вы потеряете все материалы, отправленные на его открытый ключ: сразу сделайте его резервную копию в надёжном месте, затем установите указанный выше открытый ключ в quorvel-server.</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Weak confinement: %1. A newer kernel closes this; -require-confinement refuses to run like this.</source>
        <extracomment>A warning. Confinement is the sandbox the receiving part runs in (Landlock, seccomp); %1 says what it lacks. -require-confinement is a command-line option and stays as it is.</extracomment>
        <translation>Слабая изоляция: %1. В более новом ядре это исправлено; с параметром -require-confinement программа в таком режиме не запускается.</translation>
    </message>
    <message>
        <location line="+65"/>
        <source>New submission: %1</source>
        <extracomment>An entry of the Events list; %1 is the name of the submission&apos;s text file.</extracomment>
        <translation>Новый материал: %1</translation>
    </message>
    <message>
        <location line="+61"/>
        <source>Not stored whole: part of what the source sent (attachments over the limit, a block that did not decode or could not be written, or text outside the attachments) is only in the whole submission text, kept in %1. It is listed with the attachments.</source>
        <extracomment>%1 is the name of the file that keeps everything the source sent.</extracomment>
        <translation>Сохранено не целиком: часть присланного источником (вложения сверх лимита, блок, который не удалось декодировать или записать, или текст вне вложений) есть только в полном тексте материала, сохранённом в %1. Этот файл есть в списке вложений.</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>These files share a time stamp with several submissions; which one they belong to is not known.</source>
        <translation>У этих файлов та же отметка времени, что и у нескольких материалов; к какому из них они относятся, неизвестно.</translation>
    </message>
    <message>
        <location line="+2"/>
        <location line="+15"/>
        <source>The text file of this submission was deleted.</source>
        <translation>Текстовый файл этого материала удалён.</translation>
    </message>
    <message>
        <location line="-7"/>
        <source>Showing the first %1 KiB of %2. The whole text is %3, listed with the attachments.</source>
        <extracomment>%1 is a number of KiB, %2 the text&apos;s whole size, %3 its file&apos;s name.</extracomment>
        <translation>Показаны первые %1 КиБ из %2. Полный текст — в файле %3, он есть в списке вложений.</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>error reading %1: %2</source>
        <extracomment>%1 is a file, %2 the cause, as the system gave it.</extracomment>
        <translation>ошибка чтения %1: %2</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>This submission was deleted from the inbox folder.</source>
        <translation>Этот материал удалён из папки ящика.</translation>
    </message>
    <message>
        <location filename="../src/app/gui/reader_window_alarms.cc" line="-73"/>
        <source>Receiving stopped</source>
        <translation>Приём остановлен</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Try again</source>
        <translation>По&amp;вторить</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Start receiving again</source>
        <translation>Снова начать приём</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>&amp;Receive here</source>
        <translation>Принимать &amp;здесь</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Start receiving in this window</source>
        <translation>Начать приём в этом окне</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Inbox address changed</source>
        <translation>Адрес ящика изменился</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Copy &amp;new address</source>
        <translation>Копировать новый а&amp;дрес</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Copy the new inbox address</source>
        <translation>Копировать новый адрес ящика</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>D&amp;ismiss</source>
        <translation>&amp;Скрыть</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Dismiss the address change</source>
        <translation>Скрыть сообщение о смене адреса</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Weak confinement</source>
        <translation>Слабая изоляция</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>%1
Submissions sent to the inbox address do not reach this reader until it receives again. Try again, or restart the reader.</source>
        <extracomment>A warning banner. %1 is the connection&apos;s state. The inbox address is the Nym address sources send their submissions to.</extracomment>
        <translation>%1
Материалы, отправленные на адрес ящика, не дойдут до этого приёмника, пока он снова не начнёт приём. Нажмите «Повторить» или перезапустите Quorvel Reader.</translation>
    </message>
    <message>
        <location line="+8"/>
        <location filename="../src/app/gui/reader_window_view.cc" line="+26"/>
        <location line="+53"/>
        <source>Not receiving: this address reaches no running reader.</source>
        <extracomment>The inbox address&apos;s tooltip while nothing receives.</extracomment>
        <translation>Приём не ведётся: этот адрес не ведёт ни к одному работающему приёмнику.</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>The inbox address has changed. Sources must be given the new one: %1
The old one no longer reaches this reader: %2</source>
        <extracomment>A warning banner. %1 is the new inbox address (the Nym address sources send to), %2 the old one.</extracomment>
        <translation>Адрес ящика изменился. Источникам нужно сообщить новый адрес: %1
Старый адрес больше не ведёт к этому приёмнику: %2</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>The inbox address has changed: sources must be given the new address %1; %2 no longer reaches this reader.</source>
        <extracomment>An entry of the Events list. %1 is the new inbox address, %2 the old one.</extracomment>
        <translation>Адрес ящика изменился: источникам нужно сообщить новый адрес %1; адрес %2 больше не ведёт к этому приёмнику.</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Starting the reader again...</source>
        <translation>Повторный запуск приёмника...</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Trying again: starting the reader anew.</source>
        <translation>Повторная попытка: приёмник запускается заново.</translation>
    </message>
    <message>
        <location line="+36"/>
        <source>Failed to start again: %1</source>
        <extracomment>%1 is the cause, as the system gave it.</extracomment>
        <translation>Не удалось запустить снова: %1</translation>
    </message>
    <message>
        <location filename="../src/app/gui/reader_window_inbox.cc" line="-44"/>
        <source>Delete submission?</source>
        <extracomment>The title of the question before a submission&apos;s files are deleted.</extracomment>
        <translation>Удалить материал?</translation>
    </message>
    <message numerus="yes">
        <location line="+8"/>
        <source>and %n more (Show Details...)</source>
        <extracomment>After the first names of the files to delete: how many more there are. &quot;Show Details...&quot; names the dialog&apos;s own button; use its translation.</extracomment>
        <translation>
            <numerusform>и ещё %n (Показать подробности...)</numerusform>
            <numerusform>и ещё %n (Показать подробности...)</numerusform>
            <numerusform>и ещё %n (Показать подробности...)</numerusform>
        </translation>
    </message>
    <message>
        <location line="+5"/>
        <source>&amp;Delete</source>
        <translation>&amp;Удалить</translation>
    </message>
    <message>
        <location line="+12"/>
        <location line="+45"/>
        <source>Submissions</source>
        <translation>Материалы</translation>
    </message>
    <message>
        <location line="-31"/>
        <source>Mark as &amp;new</source>
        <translation>Отметить как &amp;новый</translation>
    </message>
    <message>
        <location line="+15"/>
        <location line="+1"/>
        <source>Search texts</source>
        <translation>Поиск по текстам</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>New only</source>
        <translation>Только новые</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>List only the submissions not opened yet</source>
        <translation>Показывать только ещё не открытые материалы</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Search</source>
        <translation>Поиск</translation>
    </message>
    <message>
        <location line="+84"/>
        <location line="+15"/>
        <source>Searching...</source>
        <translation>Поиск...</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Nothing found</source>
        <extracomment>The outcome of a search of the submissions&apos; texts.</extracomment>
        <translation>Ничего не найдено</translation>
    </message>
    <message numerus="yes">
        <location line="+1"/>
        <source>%n submission(s) found</source>
        <translation>
            <numerusform>Найден %n материал</numerusform>
            <numerusform>Найдено %n материала</numerusform>
            <numerusform>Найдено %n материалов</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+19"/>
        <source>These %n files of the submission will be removed from the inbox folder for good:</source>
        <extracomment>A warning before deleting, followed by the files&apos; names. The inbox folder is where the submissions are stored.</extracomment>
        <translation>
            <numerusform>%n файл материала будет безвозвратно удалён из папки ящика:</numerusform>
            <numerusform>%n файла материала будут безвозвратно удалены из папки ящика:</numerusform>
            <numerusform>%n файлов материала будут безвозвратно удалены из папки ящика:</numerusform>
        </translation>
    </message>
    <message>
        <location line="+17"/>
        <source>inbox index: %1</source>
        <extracomment>%1 is the cause, as the system gave it. The inbox index is the list of which files belong to which submission.</extracomment>
        <translation>индекс ящика: %1</translation>
    </message>
    <message numerus="yes">
        <location line="+7"/>
        <source>Deleted %n file(s) of the submission received %1.</source>
        <extracomment>An entry of the Events list; %1 is when the submission was received.</extracomment>
        <translation>
            <numerusform>Удалён %n файл материала, полученного %1.</numerusform>
            <numerusform>Удалено %n файла материала, полученного %1.</numerusform>
            <numerusform>Удалено %n файлов материала, полученного %1.</numerusform>
        </translation>
    </message>
    <message>
        <location line="+6"/>
        <source>error: could not delete: %1</source>
        <extracomment>An entry of the Events list; %1 is the cause, as the system gave it.</extracomment>
        <translation>ошибка: не удалось удалить: %1</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Not all of the submission could be deleted:
%1</source>
        <extracomment>%1 is the list of causes, one a line.</extracomment>
        <translation>Материал удалён не полностью:
%1</translation>
    </message>
    <message>
        <location filename="../src/app/gui/reader_window_view.cc" line="-75"/>
        <source>Another quorvel-reader receives into this inbox: this window shows it without receiving.</source>
        <extracomment>An entry of the Events list. quorvel-reader is the program&apos;s name and stays as it is; the inbox is the folder the submissions are stored in.</extracomment>
        <translation>В этот ящик уже принимает другой quorvel-reader: это окно показывает его, не принимая материалы.</translation>
    </message>
    <message>
        <location line="+28"/>
        <source>Background reader: another quorvel-reader holds this inbox.</source>
        <extracomment>The connection&apos;s state. The background reader is a quorvel-reader run as a service, without a window.</extracomment>
        <translation>Фоновый приёмник: этот ящик занят другим quorvel-reader.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Not receiving: no reader receives into this inbox.</source>
        <translation>Приём не ведётся: ни один приёмник не принимает в этот ящик.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The background reader has ended: submissions sent to the inbox address do not reach this inbox until a reader receives again. Receive here, or start the reader service again.</source>
        <extracomment>A warning banner. &quot;Receive here&quot; names the banner&apos;s button; use its translation.</extracomment>
        <translation>Фоновый приёмник завершил работу: материалы, отправленные на адрес ящика, не попадут в этот ящик, пока какой-либо приёмник снова не начнёт приём. Нажмите «Принимать здесь» или снова запустите службу приёмника.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>The background reader has ended: nothing is received now.</source>
        <translation>Фоновый приёмник завершил работу: сейчас ничего не принимается.</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Background reader: %1</source>
        <extracomment>The connection&apos;s state (%1) of the reader run as a service, without a window.</extracomment>
        <translation>Фоновый приёмник: %1</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%1 Receiving since %2.</source>
        <extracomment>%1 is the line so far, %2 a time.</extracomment>
        <translation>%1 Приём идёт с %2.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%1 Last submission %2.</source>
        <extracomment>%1 is the line so far, %2 the time the last submission arrived.</extracomment>
        <translation>%1 Последний материал получен %2.</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>The background reader has stopped receiving: submissions sent to the inbox address do not reach this inbox until a reader receives again. Restart the reader service, or end it and receive here.</source>
        <extracomment>A warning banner.</extracomment>
        <translation>Фоновый приёмник прекратил приём: материалы, отправленные на адрес ящика, не попадут в этот ящик, пока какой-либо приёмник снова не начнёт приём. Перезапустите службу приёмника или остановите её и принимайте здесь.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>The background reader has stopped receiving.</source>
        <translation>Фоновый приёмник прекратил приём.</translation>
    </message>
    <message>
        <location line="+25"/>
        <source>Starting to receive in this window...</source>
        <translation>Запуск приёма в этом окне...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Receive here: starting a reader in this window.</source>
        <translation>Принимать здесь: запуск приёмника в этом окне.</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Another quorvel-reader took the inbox meanwhile: this window goes on viewing it.</source>
        <translation>Тем временем ящик занял другой quorvel-reader: это окно продолжает его просматривать.</translation>
    </message>
    <message>
        <location filename="../src/app/gui/window_parts.cc" line="+32"/>
        <source>Connected -- waiting for submissions.</source>
        <extracomment>The connection&apos;s state. A submission is one message a source sent.</extracomment>
        <translation>Подключено — ожидание материалов.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Reconnecting to nym-client...</source>
        <extracomment>The connection&apos;s state. nym-client is the program that connects to the Nym mixnet; its name stays as it is.</extracomment>
        <translation>Повторное подключение к nym-client...</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Stopped -- not receiving submissions.</source>
        <translation>Остановлено — материалы не принимаются.</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>%1 %2</source>
        <extracomment>The connection&apos;s state (%1), then what the system said about it (%2).</extracomment>
        <translation>%1 %2</translation>
    </message>
</context>
</TS>
