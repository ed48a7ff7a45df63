-- Nintendo 64
-- Sample cheat library. Runs against the empty schema (tables codeitems and bookmarks).
BEGIN;
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (1, 0, 'Super Mario 64', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (2, 1, 'Extra Lives Near The Castle', 'Go to the tree nearest the castle bridge and climb it three times,
dropping down in between. A 1-Up appears on the third climb.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (3, 1, 'GameShark Codes', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (4, 3, 'Infinite Lives', '8033B21D 0064', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (5, 3, 'Infinite Health', '8133B21E 0880', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (6, 3, 'Have 120 Stars', '8033B218 0078', 'The counter changes but doors that check real stars stay locked.
Use it only for fun, not to skip the game.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (7, 1, 'Reaching The Roof', '', 'Collect every star in the game and talk to the cannon keeper on the
castle lawn. The cannon then takes you to the castle roof, where a
friend is waiting with some extra lives.', 'Long jump = run, hold Z & press A. It is the fastest way across open
ground.');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (8, 0, 'The Legend of Zelda: Ocarina of Time', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (9, 8, 'GameShark Codes', 'Turn on one code at a time. Some need the Z button held to activate.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (10, 9, 'Infinite Rupees', '8111A5CE 01F4', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (11, 9, 'Infinite Magic', '8011A603 0060', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (12, 9, 'Have All Songs', '8111A6A4 00FF
8111A6A6 FFFF', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (13, 9, 'Moon Jump', 'D01C84B5 0020
811DAA90 40CB', '', 'Hold L to float upward. Let go to fall.');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (14, 8, 'Big Fairy Locations', '', 'Great fairy fountains hide behind walls you must bomb: look for walls
with a crack or a different texture. Playing Zelda''s Lullaby on the
triforce mark inside calls the fairy.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (15, 8, 'Fishing Pond Tips', '', 'Early morning gives the biggest fish. Use the sinking lure if you can
get it, and reel in slowly with short taps of A.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (16, 0, 'GoldenEye 007', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (17, 16, 'Cheat Options', 'Finish a level under the target time on the given difficulty and a
cheat option unlocks in the pause menu''s cheat list.', 'The easiest early cheat is Paintball Mode from the Dam level. Faster
times need the Quick Scope approach: skip every objective that is not
on the mission list.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (18, 16, 'Hidden Multiplayer Levels', 'Beat the single player game on the middle difficulty to open the last
two arenas in multiplayer.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (19, 16, 'GameShark Codes', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (20, 19, 'Infinite Ammo', '800D0A72 00FF', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (21, 19, 'Invincibility', '800D0A85 0001', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (22, 0, 'Mario Kart 64', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (23, 22, 'Mirror Mode', 'Win the gold trophy on every cup in the fastest class. A new choice
appears under the class menu.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (24, 22, 'Power Slide Boost', 'Hold R to hop into a slide, then tap the control stick left and right
until the sparks turn orange. Release R for a burst of speed.', 'On straight stretches you can chain two small slides instead of just
driving forward.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (25, 0, 'Banjo-Kazooie', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (26, 25, 'Cheat Words In Treasure Trove Cove', 'Find the sandcastle floor in the cove. Walk over the letters with the
beak buster to spell CHEAT, then the word for the bonus you want.', 'The spelled words are fixed; mistyped letters reset the word.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (27, 25, 'GameShark Codes', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (28, 27, 'Infinite Lives', '80385F8B 0009', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (29, 27, 'Infinite Eggs', '80385F67 0064', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (30, 27, 'Infinite Air', '80385F9B 0E10', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (31, 0, 'Star Fox 64', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (32, 31, 'Expert Mode', 'Earn a medal on every planet. A new difficulty level then appears in
the main game menu.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (33, 31, 'Finding The Warp In Sector X', '', 'Follow the rings to the right when the path splits. Fly through all
of them without missing one and the warp opens.', 'Do a barrel roll (tap Z or R twice) to bounce lasers off your ship.');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (34, 0, 'Perfect Dark', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (35, 34, 'Cheats From Combat Simulator', 'Playing enough rounds in the combat simulator unlocks several
cheats in the cheat menu of the main screen.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (36, 34, 'GameShark Codes', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (37, 36, 'Infinite Ammo', '802C4FB8 00FF', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (38, 36, 'All Cheats Unlocked', '810A2268 FFFF
810A226A FFFF', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (39, 0, 'Diddy Kong Racing', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (40, 39, 'Faster Balloons', 'On the name entry screen enter the word SPEED and confirm.
Every balloon now gives a bigger speed boost.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (41, 39, 'Play As T.T.', 'Beat the time trial record on every track. T.T. then races you on
the select screen.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (42, 0, 'Turok: Dinosaur Hunter', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (43, 42, 'Enter A Cheat', 'Open the cheat code screen from the main menu and type a word.
Single letters are chosen with the control stick and A.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (44, 42, 'GameShark Codes', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (45, 44, 'Infinite Health', '810E8F9A 0064', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (46, 44, 'All Weapons', '800CB178 0001
800CB17C 0001
800CB180 0001', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (47, 42, 'Key Locations', '', 'Every level hides keys for the next hub area. Look for them on high
ledges: Turok can climb most vines. Use the map (left C) to see where
you have not been yet.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (48, 0, 'Super Smash Bros.', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (49, 48, 'Unlock Hidden Fighters', 'Finish the one player game with every normal fighter. Each hidden
fighter appears to challenge you; win that fight to add them.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (50, 48, 'Item Switch', 'Complete the bonus practice stages with every fighter to get the item
switch in the options menu.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (51, 0, 'Wave Race 64', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (52, 51, 'Ride The Dolphin', 'In stunt mode on Dolphin Park, go through every ring and do a stunt.
On the next start hold the stick down on the watercraft select.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (53, 0, 'F-Zero X', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (54, 53, 'All Machines', 'On the mode select screen press:
L, Z, R, Up on the C buttons, Down on the C buttons, Left on the
C buttons, Right on the C buttons, Start.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (55, 53, 'Boost Saving', '', 'Boost only after the first lap and only on straights. Hitting a wall
while boosting costs you more energy than the boost gives.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (56, 0, 'Donkey Kong 64', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (57, 56, 'GameShark Codes', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (58, 57, 'Infinite Melons', '807FCC53 0004', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (59, 57, 'Infinite Coconuts', '807FCC41 0096', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (60, 56, 'Jetpac Game', 'Collect fifteen banana medals and talk to the game designer in the
factory. Score enough on the old arcade game to win the rare coin.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (61, 0, 'Pokemon Snap', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (62, 61, 'Extra Scoring Tips', '', 'Pictures score higher when the subject is big, in the centre and in
a good pose. Throw an apple near a sleeping subject to wake it up.', 'Play the flute near a dancing subject for a bonus pose.');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (63, 0, 'Mario Party', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (64, 63, 'Bonus Board', 'Buy every mini-game in the shop. A new board appears on the map.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (65, 63, 'Mini-Game Tips', '', 'In the bumper ball games stay near the middle and push sideways.
Most players fall off when they try to charge straight at someone.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (66, 0, 'Blast Corps', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (67, 66, 'Secret Levels', 'Collect every scientist in a level and the moon in that world''s final
stage opens a bonus area.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (68, 0, 'Conker''s Bad Fur Day', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (69, 68, 'Cheat Menu', 'Go to the options menu and choose Cheats. Type a phrase with the
letter board; a sound confirms a valid phrase.', 'Some cheats only work in multiplayer and are hidden from the single
player menu.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (70, 0, 'Jet Force Gemini', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (71, 70, 'GameShark Codes', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (72, 71, 'Infinite Health', '8008BDA3 00FF', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (73, 71, 'Infinite Ammo', '8008CB1A 00FF', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (74, 70, 'Rescuing Every Tribal', '', 'You need every tribal for the true ending. Count them on the level
select screen. Tribals die easily in crossfire: clear the area of
enemies first, then walk over them to send them home.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (75, 0, 'Rayman 2: The Great Escape', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (76, 75, 'Access The Secret Level', 'Collect every yellow lum and find the hidden cages; a new world opens
on the map.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (77, 75, 'Quick Lum Counting', '', 'The number of lums of the current level is shown in the Hall of Doors.
Levels with a missing lum often hide it in a well or behind a waterfall.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (78, 0, 'Excitebike 64', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (79, 78, 'Original Excitebike', 'Finish the tutorial mode. The classic 8-bit race unlocks in the special
track menu.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (80, 78, 'Stunt Tips', '', 'Hold the stunt button while in the air and steer with the stick. Land
with the wheels level or the points are lost.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (81, 0, 'Castlevania', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (82, 81, 'Easy Jewels', 'Break every lamp and candle stand; most give jewels. Save often at the
white jewel save points.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (83, 81, 'GameShark Codes', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (84, 83, 'Infinite Health', '81389C3E 0064', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (85, 83, 'Infinite Jewels', '80389C49 0063', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (86, 0, 'WCW/nWo Revenge', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (87, 86, 'Play As Managers', 'Win the title belt in any league with a fighter from that league.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (88, 86, 'Winning Grapples', '', 'Tap A a moment after the grapple starts, not before. Holding the
stick towards the ropes during a grapple swings your opponent out.', '');
INSERT INTO bookmarks (ID, CodeID, Description) VALUES (1, 1, 'Mario lives');
INSERT INTO bookmarks (ID, CodeID, Description) VALUES (2, 8, 'Zelda codes');
COMMIT;
